"""scripts/sign: the signed launcher carries a valid Authenticode signature over exactly the
built file, a configuration gets a detached signature beside it, a wrong password signs nothing,
and the test certificate that it makes signs."""
import datetime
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


CA_CONFIG = """[ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
x509_extensions = signing
[any]
commonName = supplied
[signing]
extendedKeyUsage = codeSigning
"""


def certificate(folder, name, start=None, end=None, days=None):
    """A throwaway code-signing certificate with its key, folder/NAME.pfx without a password, and the
    certificate alone as folder/NAME.pem: valid from start to end (openssl's YYYYMMDDhhmmssZ), or for
    days from now. Only openssl ca takes dates of one's choosing."""
    folder = Path(folder) / name
    folder.mkdir(parents=True)
    key, pem = folder / "key.pem", folder.parent / (name + ".pem")
    made = [run("openssl", "genrsa", "-out", key, "2048")]
    if days:
        made.append(run("openssl", "req", "-x509", "-new", "-key", key, "-days", days, "-subj", "/CN=Test vendor",
                        "-addext", "extendedKeyUsage=codeSigning", "-out", pem))
    else:
        (folder / "ca.cnf").write_text(CA_CONFIG)
        (folder / "index.txt").write_text("")
        (folder / "serial").write_text("01\n")
        made.append(run("openssl", "req", "-new", "-key", key, "-subj", "/CN=Test vendor", "-out", folder / "csr"))
        made.append(subprocess.run(["openssl", "ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", key,
                                    "-in", "csr", "-startdate", start, "-enddate", end, "-out", pem],
                                   cwd=folder, capture_output=True, text=True))
    made.append(run("openssl", "pkcs12", "-export", "-inkey", key, "-in", pem, "-out", folder.parent / (name + ".pfx"),
                    "-passout", "pass:"))
    for step in made:
        assert step.returncode == 0, step.stdout + step.stderr
    return folder.parent / (name + ".pfx")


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
            config = Path(scratch) / "TolvaDevice.Inf"
            config.write_text("[Device]\r\n")
            for files in ([program], [config]):
                result = run(ROOT / "scripts" / "sign", "--pfx", SIGNED / "test.pfx", "--password-file", wrong, *files)
                self.assertEqual(1, result.returncode)
                self.assertNotIn("not the password", result.stdout + result.stderr)
            self.assertTrue(program.read_bytes() == (BUILD / "start.exe").read_bytes(), "the file was changed")
            self.assertFalse((Path(scratch) / "TolvaDevice.Inf.sig").exists())

    def test_a_password_that_does_not_open_the_certificate_is_said_in_words(self):
        with tempfile.TemporaryDirectory() as scratch:
            program = Path(scratch) / "start.exe"
            shutil.copy(BUILD / "start.exe", program)
            wrong = Path(scratch) / "password"
            wrong.write_text("not the password")
            pfx = SIGNED / "test.pfx"
            for name, password, said in [
                    ("a wrong password", ["--password-file", wrong],
                     f"sign: the password in {wrong} does not open {pfx}: give the password file made with this certificate"),
                    ("no password file", [], f"sign: {pfx} has a password: give the file that holds it with "
                                             "--password-file FILE")]:
                with self.subTest(name):
                    result = run(ROOT / "scripts" / "sign", "--pfx", pfx, *password, program)
                    self.assertEqual(1, result.returncode, name)
                    # The maker's words alone, in one line, not the signing tool's.
                    self.assertEqual(1, len(result.stderr.strip().splitlines()), result.stderr)
                    self.assertTrue(result.stderr.startswith(said), result.stderr)
                    self.assertIn("(--make-test-cert writes it beside", result.stderr)

    def test_a_certificate_outside_its_dates_signs_nothing_and_one_near_its_end_is_said(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = Path(scratch)
            expired = certificate(folder, "expired", "20200101000000Z", "20210101000000Z")
            future = certificate(folder, "future", "20990101000000Z", "21000101000000Z")
            # Six and a half days left: the days said are whole ones, whatever the seconds the
            # test takes (one made for 7 days from now had 7 left within its first second).
            now = datetime.datetime.now(datetime.timezone.utc)
            week = certificate(folder, "week", (now - datetime.timedelta(days=1)).strftime("%Y%m%d%H%M%SZ"),
                               (now + datetime.timedelta(days=6, hours=12)).strftime("%Y%m%d%H%M%SZ"))
            year = certificate(folder, "year", days=365)
            program = folder / "start.exe"
            config = folder / "TolvaDevice.Inf"
            cases = [
                # name, certificate, more options, exit code, the start of stderr (empty: nothing), signed
                ("expired", expired, [], 1, f"sign: the certificate in {expired} expired on 2021-01-01 00:00 UTC (it "
                 "was valid from 2020-01-01 00:00 UTC): Windows takes nothing signed with it now as signed.", False),
                ("not yet valid", future, [], 1, f"sign: the certificate in {future} is not valid before 2099-01-01 "
                 "00:00 UTC (until 2100-01-01 00:00 UTC)", False),
                ("expiring in a week", week, [], 0, f"sign: warning: the certificate in {week} expires on ", True),
                ("valid for a year", year, [], 0, "", True),
                # A time stamp keeps the signatures valid after the certificate's end: no warning. (No
                # server answers here, so the signing itself fails.)
                ("expiring in a week, time-stamped", week, ["--timestamp", "http://127.0.0.1:9/"], 1, "", False),
            ]
            for name, pfx, options, code, said, signed in cases:
                with self.subTest(name):
                    shutil.copy(BUILD / "start.exe", program)
                    config.write_text("[Device]\r\n")
                    (folder / "TolvaDevice.Inf.sig").unlink(missing_ok=True)
                    result = run(ROOT / "scripts" / "sign", "--pfx", pfx, *options, program, config)
                    self.assertEqual(code, result.returncode, name + ": " + result.stdout + result.stderr)
                    if said:
                        self.assertTrue(result.stderr.startswith(said), name + ": " + result.stderr)
                        self.assertEqual(1, len(result.stderr.splitlines()), name + ": " + result.stderr)
                    else:
                        self.assertNotIn("certificate in", result.stderr, name)
                    self.assertEqual(signed, program.read_bytes() != (BUILD / "start.exe").read_bytes(), name)
                    self.assertEqual(signed, (folder / "TolvaDevice.Inf.sig").exists(), name)
            week_end = run("openssl", "x509", "-in", folder / "week.pem", "-noout", "-enddate").stdout.split("=")[1]
            warned = run(ROOT / "scripts" / "sign", "--pfx", week, program).stderr
            self.assertIn(run("date", "-u", "-d", week_end.strip(), "+%Y-%m-%d %H:%M UTC").stdout.strip() +
                          ", in 6 days, and no --timestamp is given", warned)

    def test_a_certificate_without_its_key_is_told_to_become_a_pfx(self):
        with tempfile.TemporaryDirectory() as scratch:
            program = Path(scratch) / "start.exe"
            shutil.copy(BUILD / "start.exe", program)
            der = Path(scratch) / "vendor.cer"
            made = run("openssl", "x509", "-in", SIGNED / "cert.pem", "-outform", "DER", "-out", der)
            self.assertEqual(0, made.returncode, made.stderr)
            for name, given in [("a PEM certificate", SIGNED / "cert.pem"), ("a DER certificate", der)]:
                with self.subTest(name):
                    result = run(ROOT / "scripts" / "sign", "--pfx", given, program)
                    self.assertEqual(1, result.returncode, name)
                    self.assertEqual(1, len(result.stderr.splitlines()), result.stderr)
                    self.assertTrue(result.stderr.startswith(f"sign: {given} is a certificate or a key alone (PEM or "
                                                             "DER), not a .pfx"), result.stderr)
                    self.assertIn("openssl pkcs12 -export -in CERT.pem -inkey KEY.pem -out "
                                  f"{str(given).rsplit('.', 1)[0]}.pfx", result.stderr)
            self.assertTrue(program.read_bytes() == (BUILD / "start.exe").read_bytes(), "the file was changed")

    def test_the_certificates_and_their_passwords_are_never_committed(self):
        for name in ("test.pfx", "test.pass", "keys/vendor.pfx", "keys/vendor.pass"):
            with self.subTest(name):
                self.assertEqual(0, run("git", "-C", ROOT, "check-ignore", "-q", name).returncode, name)

    def test_a_test_certificate_made_in_one_command_signs(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = Path(scratch) / "keys"
            made = run(ROOT / "scripts" / "sign", "--make-test-cert", folder / "test.pfx")
            self.assertEqual(0, made.returncode, made.stdout + made.stderr)
            self.assertIn("a test certificate for trying the kit", made.stdout)
            # The password and the key are for the maker alone.
            for secret in ("test.pass", "test.pfx"):
                self.assertEqual(0o600, (folder / secret).stat().st_mode & 0o777, secret)
            program = Path(scratch) / "start.exe"
            shutil.copy(BUILD / "start.exe", program)
            config = Path(scratch) / "TolvaDevice.Inf"
            config.write_bytes(b"[Device]\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n")
            signed = run(ROOT / "scripts" / "sign", "--pfx", folder / "test.pfx", "--password-file", folder / "test.pass",
                         program, config)
            self.assertEqual(0, signed.returncode, signed.stdout + signed.stderr)
            self.assertIn(f"signed {config} (its signature in {config}.sig)", signed.stdout)
            verify = run("osslsigncode", "verify", "-CAfile", folder / "test.pem", "-in", program)
            self.assertEqual(0, verify.returncode, verify.stdout + verify.stderr)
            self.assertIn("Signature verification: ok", verify.stdout)
            # The configuration's signature: by the same certificate, over its text itself (no
            # signed attributes, whose digest Wine would not compare with the text).
            detached = ["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", f"{config}.sig", "-noverify",
                        "-certfile", folder / "test.pem", "-out", os.devnull]
            checked = run(*detached, "-content", config)
            self.assertEqual(0, checked.returncode, checked.stdout + checked.stderr)
            printed = run("openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", f"{config}.sig")
            self.assertRegex(printed.stdout, r"signedAttrs:\s*<ABSENT>")
            self.assertIn(run("openssl", "x509", "-in", folder / "test.pem", "-noout", "-serial").stdout.split("=")[1]
                          .strip().lower(), printed.stdout.replace(":", "").lower())
            changed = Path(scratch) / "changed.Inf"
            changed.write_bytes(config.read_bytes().replace(b"/S", b"/X"))
            self.assertNotEqual(0, run(*detached, "-content", changed).returncode, "a changed text still verifies")
            # A second one would overwrite the first, whose signatures may already be out there.
            kept = {name: (folder / name).read_bytes() for name in ("test.pfx", "test.pass", "test.pem")}
            again = run(ROOT / "scripts" / "sign", "--make-test-cert", folder / "test.pfx")
            self.assertEqual(2, again.returncode, again.stdout + again.stderr)
            self.assertIn(f"{folder / 'test.pfx'} exists", again.stderr)
            self.assertEqual(kept, {name: (folder / name).read_bytes() for name in kept})


if __name__ == "__main__":
    unittest.main()
