"""The 64-bit build of the drive checker, which scripts/check-drive runs where the kernel runs no
32-bit code, against the shipped 32-bit one: on the sample drive and on a table of broken
drives, the same report to the byte and the same exit code. The 32-bit one runs where 32-bit
Wine works: here, or in the virtual machine."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
BUILD64 = ROOT / "build64"
RUNNER = Path(__file__).resolve().parent / "run-checker"
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes().decode("utf-16")
AUTORUN = "[autorun]\r\nopen=start.exe\r\nicon=start.exe,0\r\nlabel=Vexmor Plurivo Tolva\r\naction=Start\r\n"


def sample_with(*changes):
    text = SAMPLE
    for old, new in zip(changes[::2], changes[1::2]):
        assert old in text, old
        text = text.replace(old, new, 1)
    return text.encode("utf-16")


# name: the drive's files (None: the sample's), each a path below the drive and its bytes, or a
# program or package of the build: "start", "standin", "package" (the recipe's .msi).
DRIVES = {
    "sample": {},
    "sample_with_autorun": {"autorun.inf": AUTORUN.encode()},
    "no_configuration": {"TolvaDevice.Inf": None},
    "no_start_exe": {"start.exe": None},
    "no_installer": {"setup.exe": None},
    "package_named_exe": {"setup.exe": "package"},
    "package": {"setup.exe": None, "setup.msi": "package",
                "TolvaDevice.Inf": sample_with("CmdName=setup.exe", "CmdName=setup.msi", "CmdParam=/S", "CmdParam=/passive")},
    "empty_configuration": {"TolvaDevice.Inf": b""},
    "utf8": {"TolvaDevice.Inf": SAMPLE.encode("utf-8")},
    "utf8_with_mark": {"TolvaDevice.Inf": SAMPLE.encode("utf-8-sig")},
    "utf16_big_endian": {"TolvaDevice.Inf": b"\xfe\xff" + SAMPLE.encode("utf-16-be")},
    "ansi": {"TolvaDevice.Inf": "[Device]\r\nAppName=Kamera\r\n[DeviceError]\r\nde=Schließen\r\n".encode("cp1252")},
    "binary": {"TolvaDevice.Inf": bytes(range(256)) * 8},
    "too_large": {"TolvaDevice.Inf": b"[Device]\r\nKey=" + b"v" * (2 * 1024 * 1024)},
    "typos_and_repeats": {"TolvaDevice.Inf": sample_with("CmdParam=", "CmdParm=", "[DeviceError]", "[DeviceErrors]",
                                                         "PID=5566\r\n", "PID=5566\r\nVID=1234\r\nde=x\r\n")},
    "bad_values": {"TolvaDevice.Inf": sample_with("Force=1", "Force=yes", "VID=0D64", "VID=0D6",
                                                  "CmdName=setup.exe", "CmdName=..\\setup.exe", "AppName=Vexmor Plurivo Tolva", "AppName=")},
    "texts_missing": {"TolvaDevice.Inf": sample_with("\r\nDefault=", "\r\n;Default=", "\r\nde=", "\r\n;de=",
                                                     "[InstallError]", "[InstallError]\r\nzh=x")},
    "no_install_error": {"TolvaDevice.Inf": SAMPLE.split("\r\n[InstallError]")[0].encode("utf-16")},
    "long_value": {"TolvaDevice.Inf": sample_with("en=", "en=" + "x" * 2500)},
    "launcher_in_a_folder": {"start.exe": None, "TolvaDevice.Inf": None, "setup.exe": None,
                             "Kamera/start.exe": "start", "Kamera/TolvaDevice.Inf": SAMPLE.encode("utf-16"),
                             "Kamera/setup.exe": "standin",
                             "autorun.inf": ("[autorun]\r\nopen=Kamera\\start.exe\r\nicon=Kamera\\start.exe,0\r\n"
                                             "label=Kamera für Alle\r\naction=Start\r\n").encode("utf-16")},
    "autorun_faults": {"autorun.inf": ("[autorun]\r\nopen=camera.exe\r\nicon=start.exe,5\r\nname=x\r\n"
                                       "label=Vexmor Plurivo Tolva camera drive\r\n[autorun.amd64]\r\n").encode()},
    "autorun_in_utf8": {"autorun.inf": (AUTORUN + "label=Kamera für Alle\r\n").encode("utf-8")},
}


class CheckerBits(unittest.TestCase):
    def make_drive(self, folder, files):
        folder.mkdir(parents=True)
        plain = {"start.exe": "start", "TolvaDevice.Inf": SAMPLE.encode("utf-16"), "setup.exe": "standin"}
        programs = {"start": BUILD / "start.exe", "standin": BUILD / "tests" / "standin.exe",
                    "package": BUILD / "tests" / "recipe-2" / "setup.msi"}
        for name, data in {**plain, **files}.items():
            if data is None:
                continue
            path = folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(programs[data].read_bytes() if isinstance(data, str) else data)

    def run_checker(self, bits, checker, wine_dir, runs, scratch):
        """Runs the checker on each run's arguments; returns [(exit code, report bytes)]."""
        out = scratch / f"out{bits}"
        out.mkdir()
        listing = scratch / "runs"
        listing.write_text("".join("\t".join(map(str, run)) + "\n" for run in runs))
        command = [RUNNER, checker, wine_dir, listing, out]
        env = dict(os.environ)
        if bits == 64:
            env.update(TOLVA_WINE_BITS="64")
            env.pop("TOLVA_WINE_ROOT", None)
        elif subprocess.run([ROOT / "scripts" / "can-run-32bit"]).returncode != 0:
            # One session in the virtual machine for every run; it sees the project, and so the
            # scratch folder in the build tree.
            command = ["bash", "-c",
                       'root=$1; shift; . "$root/scripts/internal/lib.sh"; with_wine --quiet /var/tmp/tolva-wine "$@"',
                       "with_wine", ROOT, *command]
        result = subprocess.run(list(map(str, command)), env=env, capture_output=True, text=True, timeout=1800)
        self.assertEqual(0, result.returncode, f"{bits}-bit runs: {result.stdout}{result.stderr}")
        return [(int((out / f"{n}.code").read_text()), (out / f"{n}.report").read_bytes())
                for n in range(1, len(runs) + 1)]

    def test_both_builds_report_alike(self):
        build = subprocess.run(["bash", "-c",
                                'root=$1; . "$root/scripts/internal/lib.sh"; quietly build_64bit --target checkdrive',
                                "build", ROOT], capture_output=True, text=True)
        self.assertEqual(0, build.returncode, build.stderr)
        with tempfile.TemporaryDirectory(dir=BUILD) as name:
            scratch = Path(name)
            runs = []
            for drive, files in DRIVES.items():
                self.make_drive(scratch / "drives" / drive, files)
                runs.append(("--show", scratch / "drives" / drive))
            sample = scratch / "drives" / "sample"
            runs += [(sample,), ("--installer-path", sample), ("--app-name", sample)]
            # Prefixes of their own: the runner stops its Wine server when done.
            shipped = self.run_checker(32, BUILD / "checkdrive.exe", BUILD / "wine" / "checker-bits", runs, scratch)
            native = self.run_checker(64, BUILD64 / "checkdrive.exe", BUILD64 / "wine" / "checker-bits", runs, scratch)
            for run, (code32, report32), (code64, report64) in zip(runs, shipped, native):
                name = " ".join(str(part).replace(str(scratch) + "/", "") for part in run)
                with self.subTest(name):
                    if run[0] == "--show":
                        self.assertRegex(report32.decode("utf-8"), r"(All well\.|warnings?\.)\r\n$", f"{name}: no whole report")
                    self.assertEqual(report32.decode("utf-8"), report64.decode("utf-8"), name)
                    self.assertEqual(report32, report64, name)
                    self.assertEqual(code32, code64, name)
            self.assertEqual({0, 1, 2}, {code for code, _ in shipped[:len(DRIVES)]}, "the table gives every exit code")


if __name__ == "__main__":
    unittest.main()
