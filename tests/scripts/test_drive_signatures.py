"""The drive checker reads the signatures of start.exe and of the installer with the launcher's own
code and rule, and names a .local beside start.exe; scripts/package signs an unsigned installer
along with start.exe and refuses a drive that the launcher would refuse. The signed files are
made at build time with throwaway keys (tests/scripts/make-signature-fixtures)."""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SIGNED = BUILD / "tests" / "signatures"
CONFIG = ("[Device]\r\nForce=1\r\nAppName=Tolva\r\nCmdName={cmd}\r\nCmdParam=/S\r\n"
          "[DeviceError]\r\nDefault=No camera\r\n")
INSTALL_ERROR = "[InstallError]\r\nDefault=The installation failed\r\n"
SIGNED_LAUNCHER = "info: start.exe is signed: it runs only an installer signed with the same key."
NO_INSTALL_ERROR = "error: start.exe is signed, and there are no [InstallError] texts"


def sign(source, target, signer):
    """Signs a copy of source as target with the fixtures' key of signer (a, a-renewed, b)."""
    key = "b.key" if signer == "b" else "a.key"
    result = subprocess.run(["osslsigncode", "sign", "-certs", SIGNED / (signer + ".pem"), "-key", SIGNED / key,
                             "-h", "sha256", "-in", source, "-out", target], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


class DriveSignatures(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)

    def drive(self, launcher, installer, cmd="setup.exe", install_error=True):
        """A drive with start.exe signed by launcher (None: unsigned) and the fixture installer."""
        drive = self.scratch / "drive"
        shutil.rmtree(drive, ignore_errors=True)
        drive.mkdir()
        if launcher:
            sign(BUILD / "start.exe", drive / "start.exe", launcher)
        else:
            shutil.copy(BUILD / "start.exe", drive / "start.exe")
        (drive / "TolvaDevice.Inf").write_bytes(
            (CONFIG.format(cmd=cmd) + (INSTALL_ERROR if install_error else "")).encode("utf-16"))
        if installer:
            (drive / cmd).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(SIGNED / installer, drive / cmd)
        return drive

    def check(self, drive):
        result = subprocess.run([ROOT / "scripts" / "check-drive", drive], capture_output=True, text=True,
                                env=dict(os.environ, TOLVA_CHECKER_BUILT="1"))
        return result.returncode, [line for line in result.stdout.splitlines()
                                   if ("start.exe" in line or "installer setup" in line) and "autorun.inf" not in line]

    def test_checker_findings(self):
        cases = [
            # name, launcher's signer, installer, CmdName, [InstallError], exit code, findings
            ("unsigned launcher, installer of any key", None, "b.exe", "setup.exe", True, 0, []),
            ("same key", "a", "a.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, "info: the installer setup.exe is signed with start.exe's key."]),
            ("renewed certificate", "a", "a-renewed.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, "info: the installer setup.exe is signed with start.exe's key."]),
            ("expired certificate", "a", "a-expired.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, "info: the installer setup.exe is signed with start.exe's key."]),
            ("package of the same key", "a", "a.msi", "setup.msi", True, 0,
             [SIGNED_LAUNCHER, "info: the installer setup.msi is signed with start.exe's key."]),
            ("package of another key", "a", "b.msi", "setup.msi", True, 2,
             [SIGNED_LAUNCHER, "error: the installer setup.msi is signed with another key than start.exe: "
              "start.exe does not run it. Sign it with start.exe's certificate, or one renewed for the same key."]),
            ("another key", "a", "b.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, "error: the installer setup.exe is signed with another key than start.exe: "
              "start.exe does not run it. Sign it with start.exe's certificate, or one renewed for the same key."]),
            ("unsigned installer", "a", "unsigned.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, "error: the installer setup.exe is not signed: start.exe is signed and does not "
              "run it. Sign it with start.exe's certificate (scripts/package --sign does)."]),
            ("one byte changed", "a", "a-changed.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, "error: the installer setup.exe does not match its signature (error 0x80096010): "
              "start.exe does not run it."]),
            ("no [InstallError]", "a", "a.exe", "setup.exe", False, 2,
             [SIGNED_LAUNCHER, NO_INSTALL_ERROR + ": when the launcher refuses an installer whose signature does "
              "not hold, the owner sees nothing at all. Add [InstallError] with a Default text.",
              "info: the installer setup.exe is signed with start.exe's key."]),
            ("unsigned launcher without [InstallError]", None, "unsigned.exe", "setup.exe", False, 0, []),
            ("the installer in a start.exe.local folder", None, "a.exe", "start.exe.local\\setup.exe", True, 2,
             ["error: start.exe.local lies beside start.exe: Windows takes a program's Common Controls from a "
              "folder named after it with .local (side-by-side redirection), so the launcher refuses to run beside "
              "start.exe.local (exit code 4). Remove it."]),
        ]
        for name, launcher, installer, cmd, install_error, code, findings in cases:
            with self.subTest(name):
                drive = self.drive(launcher, installer, cmd.replace("\\", "/"), install_error)
                if "\\" in cmd:
                    (drive / "TolvaDevice.Inf").write_bytes(
                        (CONFIG.format(cmd=cmd) + INSTALL_ERROR).encode("utf-16"))
                got_code, got = self.check(drive)
                self.assertEqual(findings, [line for line in got if "line " not in line])
                self.assertEqual(code, got_code, "\n".join(got))

    def test_checker_names_a_local_file_of_any_case(self):
        drive = self.drive(None, "a.exe")
        (drive / "START.EXE.LOCAL").write_bytes(b"")
        code, found = self.check(drive)
        self.assertEqual(2, code)
        self.assertTrue(any(line.startswith("error: START.EXE.LOCAL lies beside start.exe") for line in found), found)

    def package(self, installer, cmd="setup.exe", install_error=True):
        config = self.scratch / "TolvaDevice.Inf"
        config.write_bytes((CONFIG.format(cmd=cmd) + (INSTALL_ERROR if install_error else "")).encode("utf-16"))
        out = self.scratch / "dist"
        result = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--installer", SIGNED / installer,
                                 "--sign", SIGNED / "a.pfx", "--out", out], capture_output=True, text=True)
        return result, out / "drive"

    def verifies_with_key_a(self, path):
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNED / "a.pem", "-in", path],
                                capture_output=True, text=True)
        return "Signature verification: ok" in verify.stdout

    def test_package_signs_an_unsigned_installer(self):
        for installer, cmd in (("unsigned.exe", "setup.exe"), ("unsigned.msi", "setup.msi")):
            with self.subTest(installer):
                result, drive = self.package(installer, cmd)
                self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                self.assertTrue(self.verifies_with_key_a(drive / cmd))
                self.assertTrue(self.verifies_with_key_a(drive / "start.exe"))

    def test_package_keeps_a_signature_of_the_same_key(self):
        result, drive = self.package("a-renewed.exe")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual((SIGNED / "a-renewed.exe").read_bytes(), (drive / "setup.exe").read_bytes())

    def test_package_refuses_what_a_signed_launcher_would_refuse(self):
        cases = [
            ("another key", "b.exe", True, "package: the installer is signed with another key than the certificate "
             "of --sign"),
            ("one byte changed", "a-changed.exe", True, "package: the drive has errors; nothing was packed."),
            ("no [InstallError]", "unsigned.exe", False, "package: the drive has errors; nothing was packed."),
        ]
        for name, installer, install_error, message in cases:
            with self.subTest(name):
                result, drive = self.package(installer, install_error=install_error)
                self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(drive.exists(), "nothing is left of a drive that was not packed")


if __name__ == "__main__":
    unittest.main()
