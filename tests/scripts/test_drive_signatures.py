"""The drive checker reads the signatures of start.exe, of the configuration and of the installer
with the launcher's own code and rule, the installer's kind and what lies beside it, and names a
.local beside start.exe; scripts/package signs an unsigned installer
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
CONFIG_SIGNED = "info: TolvaDevice.Inf is signed with start.exe's key (TolvaDevice.Inf.sig)."
SIGN_CONFIG = (": start.exe is signed and runs no installer with it. Sign it with start.exe's certificate (scripts/sign "
               "writes TolvaDevice.Inf.sig beside it; scripts/package --sign does).")
BESIDE = (" beside the installer: start.exe does not run the installer, which loads or runs what lies in its folder. "
          "Sign it with start.exe's certificate, or put it into the signed package or a subfolder (see "
          "docs/making-a-drive.md, \"Signing\").")
CONFIGURATION = (" beside the installer: a program's configuration, which can send a .NET program's assemblies "
                 "elsewhere and carries no signature: a signed start.exe does not run the installer beside it, and "
                 "package does not pack it. Remove it.")


def sign(source, target, signer, digest="sha256"):
    """Signs a copy of source as target with the fixtures' key of signer (a, a-renewed, b)."""
    key = "b.key" if signer == "b" else "a.key"
    result = subprocess.run(["osslsigncode", "sign", "-certs", SIGNED / (signer + ".pem"), "-key", SIGNED / key,
                             "-h", digest, "-in", source, "-out", target], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def sign_config(config, signer, digest="sha256"):
    """The configuration's detached signature beside it, as scripts/sign makes it."""
    key = "b.key" if signer == "b" else "a.key"
    result = subprocess.run(["openssl", "cms", "-sign", "-binary", "-noattr", "-md", digest, "-in", config, "-signer",
                             SIGNED / (signer + ".pem"), "-inkey", SIGNED / key, "-outform", "DER", "-out",
                             f"{config}.sig"], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def write_short_name(image, old, new):
    """Gives the FAT directory entry whose 8.3 name is old (11 bytes, as stored) the 8.3 name new,
    and its long-name entries the checksum of new, so that the long name still belongs to it."""
    data = bytearray(image.read_bytes())
    at = next(i for i in range(0, len(data), 32) if data[i:i + 11] == old)
    data[at:at + 11] = new
    checksum = 0
    for byte in new:
        checksum = (((checksum & 1) << 7) + (checksum >> 1) + byte) & 0xFF
    entry = at - 32
    while entry >= 0 and data[entry + 11] == 0x0F:
        data[entry + 13] = checksum
        entry -= 32
    assert entry < at - 32, "the entry has its long name"
    image.write_bytes(bytes(data))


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
        if launcher:
            sign_config(drive / "TolvaDevice.Inf", launcher)
        if installer:
            (drive / cmd).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(SIGNED / installer, drive / cmd)
        return drive

    def report(self, drive):
        """The checker's exit code and its whole report."""
        result = subprocess.run([ROOT / "scripts" / "check-drive", drive], capture_output=True, text=True,
                                env=dict(os.environ, TOLVA_CHECKER_BUILT="1"))
        return result.returncode, result.stdout.splitlines()

    def check(self, drive):
        code, lines = self.report(drive)
        return code, [line for line in lines
                      if ("start.exe" in line or "installer setup" in line) and "autorun.inf" not in line]

    def test_checker_findings(self):
        cases = [
            # name, launcher's signer, installer, CmdName, [InstallError], exit code, findings
            ("unsigned launcher, installer of any key", None, "b.exe", "setup.exe", True, 0, []),
            ("same key", "a", "a.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "info: the installer setup.exe is signed with start.exe's key."]),
            ("renewed certificate", "a", "a-renewed.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "info: the installer setup.exe is signed with start.exe's key."]),
            ("expired certificate", "a", "a-expired.exe", "setup.exe", True, 0,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "info: the installer setup.exe is signed with start.exe's key."]),
            ("package of the same key", "a", "a.msi", "setup.msi", True, 0,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "info: the installer setup.msi is signed with start.exe's key."]),
            ("package of another key", "a", "b.msi", "setup.msi", True, 2,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "error: the installer setup.msi is signed with another key than start.exe: "
              "start.exe does not run it. Sign it with start.exe's certificate, or one renewed for the same key."]),
            ("another key", "a", "b.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "error: the installer setup.exe is signed with another key than start.exe: "
              "start.exe does not run it. Sign it with start.exe's certificate, or one renewed for the same key."]),
            ("unsigned installer", "a", "unsigned.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "error: the installer setup.exe is not signed: start.exe is signed and does not "
              "run it. Sign it with start.exe's certificate (scripts/package --sign does)."]),
            ("one byte changed", "a", "a-changed.exe", "setup.exe", True, 2,
             [SIGNED_LAUNCHER, CONFIG_SIGNED, "error: the installer setup.exe does not match its signature (error 0x80096010): "
              "start.exe does not run it."]),
            ("no [InstallError]", "a", "a.exe", "setup.exe", False, 2,
             [SIGNED_LAUNCHER, NO_INSTALL_ERROR + ": when the launcher refuses an installer whose signature does "
              "not hold, the owner sees nothing at all. Add [InstallError] with a Default text.", CONFIG_SIGNED,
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

    def test_checker_findings_of_a_drive_signed_whole(self):
        cases = [
            # name, what is done to a drive signed with key A whose installer is setup.exe, findings
            ("configuration changed after signing",
             lambda d: (d / "TolvaDevice.Inf").write_bytes((d / "TolvaDevice.Inf").read_bytes() + "x".encode("utf-16-le")),
             ["error: TolvaDevice.Inf does not match its signature (error 0x80090006), changed since it was signed"
              + SIGN_CONFIG]),
            ("configuration unsigned", lambda d: (d / "TolvaDevice.Inf.sig").unlink(),
             ["error: TolvaDevice.Inf is not signed" + SIGN_CONFIG]),
            ("configuration of another key", lambda d: sign_config(d / "TolvaDevice.Inf", "b"),
             ["error: TolvaDevice.Inf is signed with another key than start.exe" + SIGN_CONFIG]),
            ("configuration signed by a renewed certificate", lambda d: sign_config(d / "TolvaDevice.Inf", "a-renewed"),
             [CONFIG_SIGNED]),
            ("unsigned DLL beside the installer", lambda d: shutil.copy(SIGNED / "unsigned.exe", d / "helper.dll"),
             ["error: helper.dll is not signed" + BESIDE]),
            ("control of another key beside the installer", lambda d: shutil.copy(SIGNED / "b.exe", d / "x.ocx"),
             ["error: x.ocx is signed with another key than start.exe" + BESIDE]),
            ("signed DLL, cabinet and text beside the installer",
             lambda d: [shutil.copy(SIGNED / f, d / n) for f, n in
                        (("a-renewed.exe", "helper.dll"), ("unsigned.msi", "data1.cab"), ("a.pem", "readme.txt"))],
             []),
            ("unsigned DLL in a subfolder", lambda d: (d / "bin").mkdir() or shutil.copy(SIGNED / "unsigned.exe",
                                                                                          d / "bin" / "helper.dll"),
             []),
            ("the installer's configuration", lambda d: (d / "setup.exe.config").write_text("<configuration/>"),
             ["error: setup.exe.config" + CONFIGURATION]),
            ("another program's configuration", lambda d: (d / "Helper.dll.CONFIG").write_text("<configuration/>"),
             ["error: Helper.dll.CONFIG" + CONFIGURATION]),
            ("unsigned package beside the installer", lambda d: shutil.copy(SIGNED / "unsigned.msi", d / "data.msi"),
             ["error: data.msi is not signed" + BESIDE]),
            ("transform of another key beside the installer", lambda d: shutil.copy(SIGNED / "b.msi", d / "fr.mst"),
             ["error: fr.mst is signed with another key than start.exe" + BESIDE]),
            ("package and patch of its key beside the installer",
             lambda d: [shutil.copy(SIGNED / f, d / n) for f, n in (("a.msi", "data.msi"), ("a-renewed.msi", "fix.msp"))],
             []),
            ("the installer's .local and .manifest",
             lambda d: (d / "setup.exe.local").mkdir() or (d / "SETUP.EXE.MANIFEST").write_text("<assembly/>"),
             ["error: setup.exe.local beside the installer: start.exe does not run the installer, whose DLLs it would "
              "change. Remove it.",
              "error: SETUP.EXE.MANIFEST beside the installer: start.exe does not run the installer, whose DLLs it "
              "would change. Remove it."]),
        ]
        for name, change, findings in cases:
            with self.subTest(name):
                drive = self.drive("a", "a.exe")
                change(drive)
                code, got = self.check(drive)
                # A .local of any name is named beside start.exe too, by a check of its own.
                relevant = [line for line in got if "line " not in line and "lies beside start.exe" not in line and
                            line not in (SIGNED_LAUNCHER, "info: the installer setup.exe is signed with start.exe's key.")]
                configuration_told = any(f.startswith(("error: TolvaDevice.Inf", CONFIG_SIGNED)) for f in findings)
                expected = findings if configuration_told else [CONFIG_SIGNED] + findings
                self.assertEqual(sorted(expected), sorted(relevant))
                self.assertEqual(2 if any(f.startswith("error") for f in findings) else 0, code, "\n".join(got))

    def test_checker_names_a_configuration_beside_the_installer_of_any_drive(self):
        drive = self.drive(None, "unsigned.exe")
        (drive / "setup.exe.config").write_text("<configuration/>")
        shutil.copy(SIGNED / "unsigned.exe", drive / "helper.dll")
        code, got = self.check(drive)
        self.assertEqual(["error: setup.exe.config" + CONFIGURATION], [line for line in got if "beside" in line])
        self.assertEqual(2, code, "\n".join(got))

    def test_checker_judges_an_image_by_its_8_3_names(self):
        """A FAT entry whose long name is a text's and whose 8.3 name, written by hand, is
        VERSION.DLL: Windows finds it by either, and the installer's LoadLibrary("version.dll")
        would load it."""
        drive = self.drive("a", "a.exe")
        shutil.copy(SIGNED / "unsigned.exe", drive / "readme-first.txt")
        image = self.scratch / "drive.img"
        made = subprocess.run(["python3", ROOT / "scripts" / "internal" / "drive_image.py", "fat", drive, image, "--size", "4M",
                               "--label", "CAM", "--epoch", "315532800"], capture_output=True, text=True)
        self.assertEqual(0, made.returncode, made.stderr)
        finding = "error: readme-first.txt (its 8.3 name VERSION.DLL) is not signed" + BESIDE
        code, got = self.check(image)
        self.assertNotIn(finding, got)
        self.assertEqual(0, code, "\n".join(got))
        write_short_name(image, b"README~1TXT", b"VERSION DLL")
        code, got = self.check(image)
        self.assertIn(finding, got)
        self.assertEqual(2, code, "\n".join(got))

    def test_checker_names_what_windows_xp_reads_otherwise(self):
        sha1 = " a SHA-1 signature, which Windows XP reads"
        sha256 = " a SHA-256 signature alone, which Windows XP without its SHA-2 update cannot read"
        tail = (": on Windows XP the launcher would refuse the drive's installer, or run it unchecked. Sign them alike "
                "(see docs/making-a-drive.md, \"Signing\").")
        cases = [
            # name, digests of start.exe, the installer, the configuration; findings
            ("all SHA-1", "sha1", "sha1", "sha1", []),
            ("all SHA-256", "sha256", "sha256", "sha256", []),
            ("launcher SHA-1, the others SHA-256", "sha1", "sha256", "sha256",
             ["error: start.exe carries" + sha1 + ", and the installer" + sha256 + tail,
              "error: start.exe carries" + sha1 + ", and TolvaDevice.Inf.sig" + sha256 + tail]),
            ("launcher SHA-256, installer SHA-1", "sha256", "sha1", "sha256",
             ["error: start.exe carries" + sha256 + ", and the installer" + sha1 + tail]),
        ]
        for name, launcher, installer, config, findings in cases:
            with self.subTest(name):
                drive = self.drive(None, None)
                (drive / "start.exe").unlink()
                sign(BUILD / "start.exe", drive / "start.exe", "a", launcher)
                sign(SIGNED / "unsigned.exe", drive / "setup.exe", "a", installer)
                sign_config(drive / "TolvaDevice.Inf", "a", config)
                code, got = self.check(drive)
                self.assertEqual(findings, [line for line in got if "Windows XP" in line])
                self.assertEqual(2 if findings else 0, code, "\n".join(got))

    def test_sign_for_windows_xp_signs_all_three_alike(self):
        drive = self.drive(None, "unsigned.exe")
        signed = subprocess.run([ROOT / "scripts" / "sign", "--pfx", SIGNED / "a.pfx", "--xp", drive / "start.exe",
                                 drive / "setup.exe", drive / "TolvaDevice.Inf"], capture_output=True, text=True)
        self.assertEqual(0, signed.returncode, signed.stdout + signed.stderr)
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNED / "a.pem", "-in", drive / "start.exe"],
                                capture_output=True, text=True)
        self.assertRegex(verify.stdout, r"(?s)Message digest algorithm\s*: SHA1.*Message digest algorithm\s*: SHA256")
        code, got = self.check(drive)
        self.assertEqual([SIGNED_LAUNCHER, CONFIG_SIGNED, "info: the installer setup.exe is signed with start.exe's key."],
                         [line for line in got if "line " not in line])
        self.assertEqual(0, code, "\n".join(got))

    def test_checker_names_an_installer_of_another_kind(self):
        # Content of another kind than the name is judged alike on every drive: the launcher
        # starts none. A name of another kind only where start.exe is signed.
        not_started = ": the launcher does not start it, and shows the [InstallError] box where the drive has one."
        for launcher in (None, "a"):
            for fixture, cmd, severity, what in (
                    ("a.exe", "setup.hta", "error" if launcher else "info",
                     'CmdName "setup.hta" is named neither .exe nor .msi' +
                     (not_started if launcher else ": the launcher starts it as it is, and a signed start.exe would not.") +
                     " It is a Windows program: name it setup.exe and set CmdName=setup.exe."),
                    ("a.msi", "setup.exe", "error", 'CmdName "setup.exe" is a Windows Installer package, not a program as '
                     "its name says" + not_started + " Name it setup.msi and set CmdName=setup.msi.")):
                with self.subTest(f"{cmd} from {fixture}, launcher {launcher or 'unsigned'}"):
                    got_code, got = self.report(self.drive(launcher, fixture, cmd))
                    self.assertIn(f"{severity}: line 4: {what}", got)
                    if severity == "error":
                        self.assertEqual(2, got_code, "\n".join(got))

    def test_checker_names_a_local_file_of_any_case(self):
        drive = self.drive(None, "a.exe")
        (drive / "START.EXE.LOCAL").write_bytes(b"")
        code, found = self.check(drive)
        self.assertEqual(2, code)
        self.assertTrue(any(line.startswith("error: START.EXE.LOCAL lies beside start.exe") for line in found), found)

    def package(self, installer, cmd="setup.exe", install_error=True, signing=("--sign", SIGNED / "a.pfx"), extra=()):
        """Packs the fixture installer, or an installer's folder, signed with key A unless told."""
        config = self.scratch / "TolvaDevice.Inf"
        config.write_bytes((CONFIG.format(cmd=cmd) + (INSTALL_ERROR if install_error else "")).encode("utf-16"))
        out = self.scratch / "dist"
        result = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--installer", SIGNED / installer,
                                 *signing, "--out", out, *extra], capture_output=True, text=True)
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

    def installer_folder(self, files):
        """The installer's folder of the maker's: each name beside setup.exe with its fixture's bytes,
        or its text."""
        folder = self.scratch / "installer"
        folder.mkdir()
        for name, fixture in files.items():
            if (SIGNED / fixture).is_file():
                shutil.copy(SIGNED / fixture, folder / name)
            else:
                (folder / name).write_text(fixture)
        return folder

    def test_package_signs_what_lies_beside_the_installer(self):
        folder = self.installer_folder({"setup.exe": "unsigned.exe", "data.msi": "unsigned.msi", "fix.msp": "unsigned.msi",
                                        "fr.mst": "unsigned.msi", "helper.dll": "unsigned.exe",
                                        "renewed.dll": "a-renewed.exe", "readme.txt": "Read me."})
        result, drive = self.package(folder, "Driver\\setup.exe")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        for name in ("setup.exe", "data.msi", "fix.msp", "fr.mst", "helper.dll"):
            self.assertTrue(self.verifies_with_key_a(drive / "Driver" / name), name)
        self.assertEqual((SIGNED / "a-renewed.exe").read_bytes(), (drive / "Driver" / "renewed.dll").read_bytes(),
                         "a signature of the same key is kept")
        self.assertEqual("Read me.", (drive / "Driver" / "readme.txt").read_text())
        self.assertFalse((drive / "Driver" / "readme.txt.sig").exists())

    def test_package_refuses_a_configuration_beside_the_installer(self):
        for signing in (["--sign", SIGNED / "a.pfx"], []):
            with self.subTest("signed" if signing else "unsigned"):
                shutil.rmtree(self.scratch / "installer", ignore_errors=True)
                folder = self.installer_folder({"setup.exe": "unsigned.exe", "setup.exe.config": "<configuration/>"})
                result, drive = self.package(folder, signing=signing)
                self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                self.assertIn("error: setup.exe.config" + CONFIGURATION, result.stdout)
                self.assertIn("package: the drive has errors; nothing was packed.", result.stderr)
                self.assertFalse(drive.exists())

    def test_package_says_that_a_signed_fat_image_protects_only_read_only(self):
        said = ("package: signed, on a FAT image: unless the camera presents it read-only, whoever can write the drive "
                "can replace start.exe with an unsigned copy that checks nothing")
        for name, signing, image, told in (("signed FAT image", ("--sign", SIGNED / "a.pfx"), ("fat", "--size", "4M"), True),
                                           ("signed ISO image", ("--sign", SIGNED / "a.pfx"), ("iso",), False),
                                           ("unsigned FAT image", (), ("fat", "--size", "4M"), False)):
            with self.subTest(name):
                shutil.rmtree(self.scratch / "dist", ignore_errors=True)
                result, _ = self.package("unsigned.exe", signing=signing, extra=("--image", *image))
                self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                self.assertEqual(told, any(line.startswith(said) for line in result.stdout.splitlines()), result.stdout)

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
