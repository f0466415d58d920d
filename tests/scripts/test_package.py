"""scripts/package: the drive and its archive, the installer under its CmdName, signing, and
drives that it must refuse."""
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SIGNED = BUILD / "tests" / "signed"
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes().decode("utf-16")


class Package(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)
        self.installer = self.scratch / "vendor-setup.exe"
        self.installer.write_bytes(b"MZ the vendor's installer")

    def package(self, *args, config=SAMPLE, out="dist"):
        config_file = self.scratch / "TolvaDevice.Inf"
        config_file.write_bytes(config.encode("utf-16"))
        result = subprocess.run([ROOT / "scripts" / "package", "--config", config_file, "--out",
                                 self.scratch / out, *args], capture_output=True, text=True)
        return result, self.scratch / out

    def test_installer_goes_under_its_cmdname_and_the_programs_are_signed(self):
        config = SAMPLE.replace("CmdName=setup.exe", "CmdName=Driver\\setup.exe")
        result, dist = self.package("--installer", self.installer, "--sign", SIGNED / "test.pfx",
                                    "--password-file", SIGNED / "password", config=config)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual(self.installer.read_bytes(), (dist / "drive" / "Driver" / "setup.exe").read_bytes())
        with zipfile.ZipFile(dist / "tolva-camera-drive.zip") as archive:
            self.assertEqual(["Driver/setup.exe", "TolvaDevice.Inf", "start.exe"], sorted(archive.namelist()))
        for program in (dist / "drive" / "start.exe", dist / "checkdrive.exe"):
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNED / "cert.pem", "-in", program],
                                    capture_output=True, text=True)
            self.assertIn("Signature verification: ok", verify.stdout, program)

    def test_without_an_installer_the_drive_is_made_and_the_archive_is_reproducible(self):
        first, dist = self.package(out="one")
        second, again = self.package(out="two")
        self.assertEqual(0, first.returncode, first.stdout + first.stderr)
        self.assertIn("no installer given", first.stdout)
        self.assertEqual((BUILD / "start.exe").read_bytes(), (dist / "drive" / "start.exe").read_bytes())
        self.assertEqual((dist / "tolva-camera-drive.zip").read_bytes(),
                         (again / "tolva-camera-drive.zip").read_bytes())

    def test_drives_with_errors_are_refused(self):
        cases = [
            ("a bad identifier", SAMPLE.replace("VID=0D64", "VID=0D6"), ["--installer", self.installer]),
            ("no installer and a bad identifier", SAMPLE.replace("PID=5566", "PID=55G6"), []),
            ("an installer name outside the drive", SAMPLE.replace("CmdName=setup.exe", "CmdName=..\\setup.exe"),
             ["--installer", self.installer]),
        ]
        for name, config, args in cases:
            with self.subTest(name):
                result, dist = self.package(*args, config=config, out=name)
                self.assertEqual(1, result.returncode, name + ": " + result.stdout + result.stderr)
                self.assertFalse((dist / "tolva-camera-drive.zip").exists(), name)
                self.assertFalse((dist / "drive").exists(), name)
        self.assertFalse((self.scratch / "setup.exe").exists(), "an installer was put outside the drive")


if __name__ == "__main__":
    unittest.main()
