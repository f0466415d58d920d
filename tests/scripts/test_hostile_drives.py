"""A hostile drive never crashes, hangs or exhausts the drive checker, and a crash never reads as
success: scripts/check-drive on drives made by the test (sparse files, long names, pipes, deep
folders) reports each as the design says, each run within 10 s and 256 MB of the checker's
memory; the checker's test seam TOLVA_CHECKDRIVE_FAULT makes it, or its child that reads a package,
crash, hang or take memory, and a stand-in checker prints a crash dump and ends with 0."""
import os
import resource
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SIGNED = BUILD / "tests" / "signatures"
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes()
SECONDS = 10
MEMORY_KB = 256 << 10
INSTALLER_FOUND = 'info: line 18: CmdName "setup.exe": the installer is on the drive.'
CRASHED = "checkdrive: crashed with exception 0xC0000005; the check did not finish"
NOT_RUN = "check-drive: the check could not run: checkdrive.exe ended with exit code"


def check_drive(*args, env=None):
    """(exit code, stdout, stderr, seconds, the largest memory of its processes in KiB)."""
    started = time.monotonic()
    process = subprocess.Popen([str(ROOT / "scripts" / "check-drive"), *map(str, args)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, errors="replace",
                               env=dict(os.environ, TOLVA_CHECKER_BUILT="1", **(env or {})))
    out, err = process.communicate(timeout=120)
    seconds = time.monotonic() - started
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return process.returncode, out, err, seconds, usage.ru_maxrss


class HostileDrives(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        built = subprocess.run(["bash", "-c",
                                'root=$1; build=$1/build; . "$1/scripts/internal/lib.sh"; quietly build_for_check',
                                "build", ROOT], capture_output=True, text=True)
        assert built.returncode == 0, built.stderr

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)

    def drive(self, folder=None, config=SAMPLE, installer=b"MZ stand-in"):
        drive = folder or self.scratch / "drive"
        drive.mkdir(parents=True)
        shutil.copy(BUILD / "start.exe", drive / "start.exe")
        (drive / "TolvaDevice.Inf").write_bytes(config)
        (drive / "setup.exe").write_bytes(installer)
        return drive

    def assert_bounded(self, name, args, code, lines, env=None):
        """Runs check-drive on the drive (its last argument) in a process of its own, so that the
        memory measured is this run's; the report must hold each line, the run end within the
        bounds."""
        measured = subprocess.run(
            ["python3", "-c", "import sys, test_hostile_drives as t; r = t.check_drive(*sys.argv[1:]); "
             "print(r[0], r[3], r[4]); print(r[1] + '\\x00' + r[2], end='')", *map(str, args)],
            cwd=Path(__file__).parent, capture_output=True, text=True, timeout=180, env=dict(os.environ, **(env or {})))
        head, _, rest = measured.stdout.partition("\n")
        exit_code, seconds, memory = head.split()
        out, _, err = rest.partition("\x00")
        with self.subTest(name):
            self.assertEqual(code, int(exit_code), f"{name}: {out}{err}")
            for line in lines:
                self.assertIn(line, out.splitlines() + err.splitlines(), f"{name}: {out}{err}")
            self.assertLess(float(seconds), SECONDS, name)
            self.assertLess(int(memory), MEMORY_KB, name)

    def test_files_too_large_to_be_genuine_are_reported_not_read(self):
        # One section of half a million characters, then short keys: the checker's INI scan once
        # copied the name into every line (past 3 GB), and the INI reader was handed the file.
        name = "A" * 500000
        long_section = self.drive(self.scratch / "long-section",
                                  config=(f"[{name}]\r\n" + "k=v\r\n" * 100000).encode("ascii")[:1 << 20])
        autorun = self.drive(self.scratch / "long-autorun-section")
        (autorun / "autorun.inf").write_bytes((f"[{name[:32000]}]\r\n" + "k=v\r\n" * 7000).encode("ascii")[:65536])
        large_config = self.drive(self.scratch / "large-config")
        os.truncate(large_config / "TolvaDevice.Inf", 2 << 30)
        large_installer = self.drive(self.scratch / "large-installer")
        os.truncate(large_installer / "setup.exe", 2 << 30)
        signed = self.drive(self.scratch / "large-signature", config=(SIGNED / "drive-exe.Inf").read_bytes(),
                            installer=(SIGNED / "a.exe").read_bytes())
        shutil.copy(SIGNED / "a.exe", signed / "start.exe")
        shutil.copy(SIGNED / "drive-exe.Inf.sig", signed / "TolvaDevice.Inf.sig")
        os.truncate(signed / "TolvaDevice.Inf.sig", 2 << 30)
        quoted = '"[' + "A" * 59 + '..." (500002 characters)'
        for case, drive, lines in [
                ("a long section name", long_section, [f"error: line 1: unknown section {quoted}: the launcher reads "
                                                       "only [Device], [DeviceError] and [InstallError], so its keys "
                                                       "are ignored."]),
                ("a long section name in autorun.inf", autorun,
                 ['error: autorun.inf line 1: unknown section "[' + "A" * 59 + '..." (32002 characters): Windows reads '
                  "only [autorun], [Content], [ExclusiveContentPaths], [IgnoreContentPaths] and [DeviceInstall], so "
                  "the lines under it are ignored."]),
                ("a 2 GiB configuration", large_config,
                 ["error: TolvaDevice.Inf is too large: 2147483648 bytes, where a configuration file has a few "
                  "thousand (at most 1048576 are read): the launcher reads it as missing. Not checked further."]),
                ("a 2 GiB installer", large_installer,
                 ["error: setup.exe is larger than 1024 MiB, more than a camera's installer or launcher can be: its "
                  "version, kind and signature are not read."]),
                ("a 2 GiB detached signature", signed,
                 ["error: TolvaDevice.Inf.sig is too large: 2147483648 bytes, where a signature has a few thousand "
                  "(the launcher reads none over 1048576): start.exe is signed and runs no installer with it.",
                  "info: the installer setup.exe is signed with start.exe's key."])]:
            self.assert_bounded(case, [drive], 2, lines)

    def test_a_deep_folder_is_read_as_a_shallow_one(self):
        shallow = self.drive(self.scratch / "shallow")
        deep = self.drive(self.scratch / ("a" * 120) / ("b" * 120) / "drive")
        self.assertGreater(len(str(deep)), 260)
        code, report, errors, _, _ = check_drive(shallow)
        self.assertIn(INSTALLER_FOUND, report.splitlines(), errors)
        self.assert_bounded("deep", [deep], code, report.splitlines()[1:])
        for option in ("--app-name", "--vid-pid", "--installer-path"):
            with self.subTest(option):
                self.assertEqual(check_drive(option, shallow)[:2], check_drive(option, deep)[:2])

    def test_pipes_and_devices_are_named_so(self):
        pipes = {"TolvaDevice.Inf": "error: TolvaDevice.Inf cannot be read (not a file but a pipe or a device). The "
                                    "launcher then runs on its defaults: camera check forced, VID 0D64, PID 5566, no "
                                    "installer, empty error texts.",
                 "start.exe": "error: start.exe is not a file but a pipe or a device, not the launcher.",
                 "setup.exe": 'error: line 18: CmdName "setup.exe" is not a file but a pipe or a device: the '
                              'launcher starts no installer.'}
        for name, line in pipes.items():
            drive = self.drive(self.scratch / f"pipe-{name}")
            (drive / name).unlink()
            os.mkfifo(drive / name)
            self.assert_bounded(f"a pipe as {name}", [drive], 2, [line])
        device = self.drive(self.scratch / "device")
        (device / "TolvaDevice.Inf").unlink()
        (device / "TolvaDevice.Inf").symlink_to("/dev/zero")
        self.assert_bounded("a link to /dev/zero", [device], 2, [pipes["TolvaDevice.Inf"]])

    def test_windows_installers_reader_failing_is_a_finding(self):
        drive = self.drive(config=SAMPLE.decode("utf-16").replace("CmdName=setup.exe", "CmdName=setup.msi")
                           .replace("CmdParam=/S", "CmdParam=/passive").encode("utf-16"))
        shutil.copy(SIGNED / "unsigned.msi", drive / "setup.msi")
        found = 'info: line 18: CmdName "setup.msi": the installer is on the drive.'
        failed = ("error: setup.msi cannot be read: Windows Installer's reader failed on it ({}). Its ProductCode, "
                  "UpgradeCode and ProductVersion are not checked, and Windows Installer is unlikely to install it.")
        for seam, why in [("package-crash", "it crashed, exit code 3"), ("package-memory", "it took over 256 MB")]:
            self.assert_bounded(seam, [drive], 2, [found, failed.format(why)], env={"TOLVA_CHECKDRIVE_FAULT": seam})
        # The child that hangs is ended after 8 s of the processor, one that waits after 30 s: the
        # whole check takes a little longer.
        for seam, why, bound in [("package-hang", "it ran over 8 s of the processor", SECONDS),
                                 ("package-wait", "it ran over 30 s", 30)]:
            code, report, _, seconds, _ = check_drive(drive, env={"TOLVA_CHECKDRIVE_FAULT": seam})
            self.assertIn(failed.format(why), report.splitlines(), seam)
            self.assertLess(seconds, bound + 5, seam)
        (drive / "setup.msi").write_bytes((ROOT / "tests" / "fuzz" / "corpus" / "drive" /
                                           "package-found-storage-reader-memory").read_bytes())
        self.assert_bounded("a package whose header does not hold", [drive], 2, [
            found, "error: setup.msi cannot be read: its compound-file header lists allocation-table sectors beyond "
                   "the file's end, and it is not handed to Windows Installer's reader. Its ProductCode, UpgradeCode "
                   "and ProductVersion are not checked, and Windows Installer is unlikely to install it."])

    def test_a_crash_is_never_success(self):
        drive = self.drive()
        for option in ["", "--app-name", "--vid-pid", "--installer-path", "--show"]:
            with self.subTest(option or "the report"):
                code, out, err, _, _ = check_drive(*([option] if option else []), drive,
                                                   env={"TOLVA_CHECKDRIVE_FAULT": "end"})
                self.assertEqual(3, code, out + err)
                self.assertIn(CRASHED, err.splitlines())
                self.assertIn(NOT_RUN + " 3 without a whole report", err)
        # Under Wine a crashed checker has ended with 0, its output only Wine's crash dump.
        dump = self.scratch / "crashed-checker"
        dump.write_text("#!/bin/sh\necho 'Unhandled exception: page fault on read access to 0x00000000 in 32-bit "
                        "code (0x7bc4a0d2).'\necho 'Register dump:'\nexit 0\n")
        dump.chmod(0o755)
        for option in ["--app-name", "--vid-pid", "--installer-path", ""]:
            with self.subTest(f"a dump with exit code 0, {option or 'the report'}"):
                code, out, err, _, _ = check_drive(*([option] if option else []), drive,
                                                   env={"TOLVA_CHECKER": str(dump)})
                self.assertEqual(3, code, out + err)
                self.assertIn(NOT_RUN + " 0 without a whole report", err)


if __name__ == "__main__":
    unittest.main()
