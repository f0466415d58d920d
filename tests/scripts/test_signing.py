"""scripts/sign: the signed launcher carries a valid Authenticode signature over exactly the
built file, and a wrong password signs nothing."""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SIGNED = BUILD / "tests" / "signed"


def run(*command):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True)


class Signing(unittest.TestCase):
    def test_signature_verifies_and_covers_the_built_file(self):
        verify = run("osslsigncode", "verify", "-CAfile", SIGNED / "cert.pem", "-in", SIGNED / "start.exe")
        self.assertEqual(0, verify.returncode, verify.stdout + verify.stderr)
        self.assertIn("Signature verification: ok", verify.stdout)
        self.assertIn("SHA256", verify.stdout)
        with tempfile.TemporaryDirectory() as scratch:
            stripped = Path(scratch) / "start.exe"
            removed = run("osslsigncode", "remove-signature", "-in", SIGNED / "start.exe", "-out", stripped)
            self.assertEqual(0, removed.returncode, removed.stdout + removed.stderr)
            self.assertTrue(stripped.read_bytes() == (BUILD / "start.exe").read_bytes(),
                            "without its signature the file is not the built start.exe")

    def test_wrong_password_leaves_the_file_unsigned(self):
        with tempfile.TemporaryDirectory() as scratch:
            program = Path(scratch) / "start.exe"
            shutil.copy(BUILD / "start.exe", program)
            wrong = Path(scratch) / "password"
            wrong.write_text("not the password")
            result = run(ROOT / "scripts" / "sign", "--pfx", SIGNED / "test.pfx", "--password-file", wrong, program)
            self.assertEqual(1, result.returncode)
            self.assertNotIn("not the password", result.stdout + result.stderr)
            self.assertTrue(program.read_bytes() == (BUILD / "start.exe").read_bytes(), "the file was changed")


if __name__ == "__main__":
    unittest.main()
