"""scripts/package: the drive and its archive, the installer under its CmdName, signing, the
manifest, drives that it must refuse with the checker's report, and the package made before kept
by a run that fails."""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import sys
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import pe_image  # noqa: E402
from test_signing import certificate  # noqa: E402

RT_STRING = 6
IDS_SPLASH_TITLE = 1  # res/resource.h
CHECK_NOT_RUN = 3  # scripts/check-drive's and scripts/package's exit code for a check that could not run
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SIGNED = BUILD / "tests" / "signed"
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes().decode("utf-16")


class Package(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)
        # A Windows program, as the launcher tells one by its first bytes.
        self.installer = self.scratch / "vendor-setup.exe"
        shutil.copy(BUILD / "tests" / "standin.exe", self.installer)
        # A picture where an icon belongs: the PNG signature is all that tells it.
        self.png = self.scratch / "camera.png"
        self.png.write_bytes(b"\x89PNG\r\n\x1a\n the maker's picture")

    def vendor_autorun(self, text, encoding="utf-16"):
        path = self.scratch / "vendor-autorun.inf"
        path.write_bytes(text.encode(encoding))
        return path

    def package(self, *args, config=SAMPLE, out="dist", env=None, as_given=False):
        """Runs package with the configuration (None: none given) into scratch/out, given as an
        absolute path or, as_given, as the maker types it in the scratch folder."""
        config_file = self.scratch / "TolvaDevice.Inf"
        config_file.write_bytes(config if isinstance(config, bytes) else (config or "").encode("utf-16"))
        result = subprocess.run([ROOT / "scripts" / "package", *(["--config", config_file] if config else []),
                                 "--out", out if as_given else self.scratch / out, *args], capture_output=True,
                                text=True, env=dict(os.environ, **(env or {})), cwd=self.scratch)
        return result, self.scratch / out.rstrip("/")

    def snapshot(self, folder):
        """Every file and folder below the folder, hidden ones too, with the files' bytes."""
        return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else None for p in folder.rglob("*")}

    def test_installer_goes_under_its_cmdname_and_the_programs_are_signed(self):
        config = SAMPLE.replace("CmdName=setup.exe", "CmdName=Driver\\setup.exe")
        # A program that can carry a signature: the signed launcher runs only a signed installer.
        shutil.copy(BUILD / "tests" / "signatures" / "unsigned.exe", self.installer)
        # --out as the maker types it: the output names it so, with no doubled /.
        result, dist = self.package("--installer", self.installer, "--sign", SIGNED / "test.pfx",
                                    "--password-file", SIGNED / "password", config=config, out="dist/", as_given=True)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("All well.", result.stdout)
        lines = result.stdout.splitlines()
        for line in ["signed dist/drive/start.exe", "signed dist/checkdrive.exe", "signed dist/drive/Driver/setup.exe",
                     "signed dist/drive/TolvaDevice.Inf (its signature in dist/drive/TolvaDevice.Inf.sig)",
                     "Checking the camera drive dist/drive",
                     "dist/tolva-camera-drive.zip, dist/checkdrive.exe, dist/tolva-camera-drive.manifest"]:
            self.assertIn(line, lines)
        # In the order of the run: signed, then checked, then packed.
        self.assertLess(lines.index("signed dist/checkdrive.exe"), lines.index("Checking the camera drive dist/drive"))
        self.assertLess(lines.index("All well."), lines.index("dist/tolva-camera-drive.zip, dist/checkdrive.exe, "
                                                             "dist/tolva-camera-drive.manifest"))
        self.assertNotIn("//", result.stdout)
        self.assertNotIn(str(self.scratch), result.stdout + result.stderr)
        # ASCII: read alike in every code page; the name is AppName's.
        self.assertEqual(b"[autorun]\r\nopen=start.exe\r\nicon=start.exe,0\r\nlabel=Vexmor Plurivo Tolva\r\n"
                         b"action=Start the camera software\r\n", (dist / "drive" / "autorun.inf").read_bytes())
        with zipfile.ZipFile(dist / "tolva-camera-drive.zip") as archive:
            self.assertEqual(["Driver/setup.exe", "TolvaDevice.Inf", "TolvaDevice.Inf.sig", "autorun.inf", "start.exe"],
                             sorted(archive.namelist()))
        for program in (dist / "drive" / "start.exe", dist / "checkdrive.exe", dist / "drive" / "Driver" / "setup.exe"):
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNED / "cert.pem", "-in", program],
                                    capture_output=True, text=True)
            self.assertIn("Signature verification: ok", verify.stdout, program)
        # The manifest: the version and the commit that the programs carry, and the SHA-256 of
        # every file packed as it was packed (signed), in the form sha256sum -c reads in OUT.
        version, strings = pe_image.PeFile((BUILD / "start.exe").read_bytes()).version_info()
        manifest = (dist / "tolva-camera-drive.manifest").read_text().splitlines()
        self.assertEqual([f"# version {version}", f"# commit {strings['SourceRevision']}"], manifest[:2])
        packed = [str(p.relative_to(dist)) for p in sorted((dist / "drive").rglob("*")) if p.is_file()]
        packed += ["checkdrive.exe", "tolva-camera-drive.zip"]
        self.assertEqual(sorted(f"{hashlib.sha256((dist / name).read_bytes()).hexdigest()}  {name}" for name in packed),
                         sorted(manifest[2:]))
        checked = subprocess.run(["sha256sum", "--check", "--strict", "tolva-camera-drive.manifest"], cwd=dist,
                                 capture_output=True, text=True)
        self.assertEqual(0, checked.returncode, checked.stdout + checked.stderr)

    def test_without_an_installer_the_drive_is_made_and_the_archive_is_reproducible(self):
        first, dist = self.package("--no-installer", out="one")
        second, again = self.package("--no-installer", out="two")
        self.assertEqual(0, first.returncode, first.stdout + first.stderr)
        self.assertIn("no installer given", first.stdout)
        self.assertEqual((BUILD / "start.exe").read_bytes(), (dist / "drive" / "start.exe").read_bytes())
        self.assertEqual((dist / "tolva-camera-drive.zip").read_bytes(),
                         (again / "tolva-camera-drive.zip").read_bytes())

    def test_launcher_in_a_folder_with_a_name_in_unicode(self):
        result, dist = self.package("--installer", self.installer, "--folder", "Camera/Software",
                                    "--label", "Kamera für Alle", "--action", "Kamera-Software starten")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        drive = dist / "drive"
        self.assertEqual(["Camera/Software/TolvaDevice.Inf", "Camera/Software/setup.exe", "Camera/Software/start.exe",
                          "autorun.inf"], sorted(str(p.relative_to(drive)) for p in drive.rglob("*") if p.is_file()))
        # Non-ASCII text only in UTF-16LE with a byte order mark, which every Windows reads as Unicode.
        self.assertEqual("[autorun]\r\nopen=Camera\\Software\\start.exe\r\nicon=Camera\\Software\\start.exe,0\r\n"
                         "label=Kamera für Alle\r\naction=Kamera-Software starten\r\n".encode("utf-16"),
                         (drive / "autorun.inf").read_bytes())

    def test_the_makers_own_autorun_inf_is_kept_as_it_is(self):
        own = self.vendor_autorun("; Tolva camera drive\r\n[AutoRun]\r\nopen=start.exe\r\nicon=start.exe\r\n"
                                  "label=Tolva Kamera ü\r\naction=Start\r\nshell\\manual=&Manual\r\n"
                                  "shell\\manual\\command=start.exe\r\n")
        result, dist = self.package("--installer", self.installer, "--autorun", own)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual(own.read_bytes(), (dist / "drive" / "autorun.inf").read_bytes())

    def test_wrong_options_are_refused_before_anything_is_made(self):
        own = self.vendor_autorun("[autorun]\r\nopen=start.exe\r\n")
        none = "--no-installer"
        # Installers' folders, one holding the launcher's own file, one without CmdName's setup.exe.
        with_launcher, without_setup = self.scratch / "with-launcher", self.scratch / "without-setup"
        for folder, names in ((with_launcher, ("setup.exe", "START.EXE")), (without_setup, ("other.exe",))):
            folder.mkdir()
            for name in names:
                shutil.copy(self.installer, folder / name)
        cases = [
            ("an installer's folder holding start.exe", ["--installer", with_launcher],
             f"--installer {with_launcher} holds START.EXE, which is the launcher's: take it out"),
            ("an installer's folder without CmdName's file", ["--installer", without_setup],
             f"--installer {without_setup} holds no setup.exe, the installer that CmdName names"),
            ("a label of two lines", [none, "--label", "Tolva\r\nopen=evil.exe"], "one line of text"),
            ("an own file and a label", [none, "--autorun", own, "--label", "Tolva"], "one or the other"),
            ("a folder above the drive", [none, "--folder", "../Camera"], "folder names without blanks below"),
            ("a folder with a blank", [none, "--folder", "My Camera"], "folder names without blanks below"),
            ("a folder with a line break", [none, "--folder", "Camera\nSoftware"], "--folder takes one line"),
            ("a folder with a line break after a good one", [none, "--folder", "Camera\n.."], "--folder takes one line"),
            ("a folder with a tab", [none, "--folder", "Camera\tSoftware"], "--folder takes one line"),
            ("an action read as a resource", [none, "--action", "@shell32.dll,-1"], "--action must not start with @"),
            ("no installer and no --no-installer", [], "no installer given: give it with --installer FILE"),
            ("an installer and --no-installer", ["--installer", self.installer, none], "one or the other"),
            ("an installer that is not there", ["--installer", self.scratch / "no-setup.exe"], "no installer "),
            ("the root as --out", [none, "--out", "/"], "--out is the root folder /"),
            ("the root as --out, reached by ..", [none, "--out", "/tmp/.."], "--out is the root folder /"),
            ("the project as --out", [none, "--out", ROOT], "--out is this project's own folder"),
            ("the project as --out, reached by ..", [none, "--out", ROOT / "scripts" / ".."], "this project's own folder"),
            ("an image of another kind", [none, "--image", "udf"], "--image takes iso or fat, not udf"),
            ("a FAT image without its size", [none, "--image", "fat"], "--image fat needs --size SIZE"),
            ("a size that is no size", [none, "--image", "fat", "--size", "64MB"], "--size takes a size in KiB, MiB"),
            ("a size for an ISO image", [none, "--image", "iso", "--size", "64M"], "--size goes with --image fat"),
            ("a size without an image", [none, "--size", "64M"], "--size goes with --image fat"),
            ("two images", [none, "--image", "iso", "--image", "fat", "--size", "64M"], "--image is given twice"),
            # 33 characters: one more than Explorer shows, refused before the build.
            ("a label longer than Explorer shows", [none, "--label", "Vexmor Plurivo Tolva camera drv \u00fc"],
             "--label has 33 characters: Explorer shows at most 32"),
            ("a company of two lines", [none, "--company", "Acme\nopen"], "take one line of text"),
            ("an icon that is no icon", [none, "--icon", self.installer], f"--icon {self.installer} is not a Windows "
             "icon (.ico): make one of PNG pictures with icotool -c -o camera.ico camera.png (Debian package icoutils"),
            ("an icon that is a PNG picture", [none, "--icon", self.png], f"--icon {self.png} is a PNG picture, not a "
             f"Windows icon (.ico): make one of it with icotool -c -o {self.scratch / 'camera.ico'} {self.png} (Debian"),
        ] + [
            (f"an empty {option}", [none, option, ""], f"{option} takes a value: it is empty")
            for option in ("--config", "--installer", "--folder", "--label", "--action", "--autorun", "--out", "--sign",
                           "--password-file", "--timestamp", "--image", "--size")
        ]
        # The configuration is never the sample's unless the maker says so.
        cases = [(name, args, reason, SAMPLE) for name, args, reason in cases] + [
            ("no configuration and no --sample-config", [none], "no configuration given: give yours with --config FILE,"
             " or say --sample-config", None),
            ("a configuration and --sample-config", [none, "--sample-config"], "--config and --sample-config: give one",
             SAMPLE),
        ]
        for name, args, reason, config in cases:
            with self.subTest(name):
                result, dist = self.package(*args, config=config, out=name)
                self.assertEqual(2, result.returncode, name + ": " + result.stdout + result.stderr)
                self.assertIn(reason, result.stderr, name)
                self.assertFalse(dist.exists(), name)
                for folder in (Path("/"), ROOT):
                    self.assertFalse((folder / "drive").exists(), f"{name}: {folder}")
                    self.assertFalse((folder / "tolva-camera-drive.zip").exists(), f"{name}: {folder}")

    def test_a_refusal_of_wrong_use_says_that_out_keeps_the_package_made_before(self):
        good, dist = self.package("--no-installer", out="keep")
        self.assertEqual(0, good.returncode, good.stdout + good.stderr)
        before = self.snapshot(dist)
        kept = f"nothing was packed ({dist} keeps the package made before, as it was)."
        for name, args, said in [
                ("an option it does not know", ["--no-installer", "--fix"], "package: nothing was packed"),
                ("two images", ["--no-installer", "--image", "iso", "--image", "iso"], "package: --image is given twice"),
                ("an empty value", ["--no-installer", "--label", ""], "package: --label takes a value: it is empty"),
                ("no installer", [], "package: no installer given"),
                ("an icon that is a PNG picture", ["--no-installer", "--icon", self.png], "package: --icon ")]:
            with self.subTest(name):
                result, _ = self.package(*args, out="keep")
                self.assertEqual(2, result.returncode, name + ": " + result.stdout + result.stderr)
                last = result.stderr.splitlines()[-1]
                self.assertTrue(last.startswith(said) and last.endswith(kept), name + ": " + result.stderr)
                self.assertEqual(before, self.snapshot(dist), name)

    def test_a_configuration_in_utf8_is_refused_with_the_line_that_mends_it(self):
        text = SAMPLE.replace("CmdParam=/S", "CmdParam=/S").replace("\r\n", "\n")
        for name, encoding in [("UTF-8", "utf-8"), ("UTF-8 with a byte order mark", "utf-8-sig")]:
            with self.subTest(name):
                result, _ = self.package("--installer", self.installer, config=text.encode(encoding), out=name)
                self.assertEqual(1, result.returncode, name + ": " + result.stdout + result.stderr)
                self.assertTrue([line for line in result.stdout.splitlines()
                                 if line.startswith("error: line ") and " TolvaDevice.Inf is UTF-8 " in line], name)
                hint = [line for line in result.stderr.splitlines()
                        if line.startswith("package: to save your configuration as UTF-16LE")]
                self.assertEqual(1, len(hint), result.stderr)
                # The line as the maker runs it, where the maker is: its file then packs.
                mended = self.scratch / ("mended " + name)
                mended.mkdir()
                subprocess.run(["bash", "-c", hint[0].split("(see docs/making-a-drive.md): ", 1)[1]], cwd=mended,
                               check=True)
                self.assertEqual(b"\xff\xfe", (mended / "TolvaDevice.Inf").read_bytes()[:2])
                packed, _ = self.package("--installer", self.installer,
                                         config=(mended / "TolvaDevice.Inf").read_bytes(), out=name)
                self.assertEqual(0, packed.returncode, name + ": " + packed.stdout + packed.stderr)

    def test_only_what_package_made_is_replaced_and_the_users_files_are_never_touched(self):
        # The maker's own drive folder where package would write its drive.
        mine = self.scratch / "keep" / "drive" / "mine.txt"
        mine.parent.mkdir(parents=True)
        mine.write_text("the maker's notes")
        result, _ = self.package("--no-installer", out="keep")
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn(f"{mine.parent} was not made by scripts/package", result.stderr.splitlines()[-1])
        self.assertEqual(["mine.txt"], [p.name for p in mine.parent.iterdir()])
        self.assertEqual("the maker's notes", mine.read_text())
        # package's own drive is replaced; an input inside it is refused before it is touched.
        result, dist = self.package("--installer", self.installer)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        drive = dist / "drive"
        own = self.scratch / "TolvaDevice.Inf"
        for name, config, args in [
                ("the drive's own configuration", drive / "TolvaDevice.Inf", ["--installer", self.installer]),
                ("the drive's own installer", own, ["--installer", drive / "setup.exe"]),
                ("the drive's own autorun.inf", own, ["--installer", self.installer, "--autorun", drive / "autorun.inf"])]:
            with self.subTest(name):
                refused = subprocess.run([ROOT / "scripts" / "package", "--config", config, *args, "--out", dist],
                                         capture_output=True, text=True)
                self.assertEqual(2, refused.returncode, name + ": " + refused.stdout + refused.stderr)
                self.assertIn(f"lies inside {drive}, which package replaces", refused.stderr, name)
                self.assertEqual(["TolvaDevice.Inf", "autorun.inf", "setup.exe", "start.exe"],
                                 sorted(p.name for p in drive.iterdir()), name)
        again, _ = self.package("--installer", self.installer)
        self.assertEqual(0, again.returncode, again.stdout + again.stderr)
        self.assertEqual([".tolva-package", "checkdrive.exe", "drive", "tolva-camera-drive.manifest",
                          "tolva-camera-drive.zip"],
                         sorted(p.name for p in dist.iterdir()))

    def test_a_check_that_cannot_run_packs_nothing(self):
        # Stand-ins for the checker under Wine: each gives what a crash, a Wine or virtual machine
        # failure, or a timeout gives, and never a whole report. Those of the first kind fail at
        # once, when package asks for the installer's place; the others only in the check.
        at_once = [
            ("crashes in the middle of its report", "echo 'Checking the camera drive E:\\'; echo 'info: x'; kill -SEGV $$"),
            ("times out without a word", "exit 124"),
        ]
        in_the_check = [
            ("ends well without its closing line", "echo 'Checking the camera drive E:\\'"),
            ("warns without its closing line", "echo 'warning: x'; exit 1"),
            ("gives a closing line with exit code 5", "echo 'All well.'; exit 5"),
        ]
        cases = [(name, script, ["--installer", self.installer]) for name, script in at_once] + [
            (name, script, ["--no-installer", "--label", "Tolva"]) for name, script in at_once + in_the_check]
        for name, script, given in cases:
            with self.subTest(name, given=given[0]):
                checker = self.scratch / "checker"
                checker.write_text("#!/bin/sh\n" + script + "\n")
                checker.chmod(0o755)
                result, dist = self.package(*given, out="out", env={"TOLVA_CHECKER": str(checker)})
                self.assertEqual(CHECK_NOT_RUN, result.returncode, name + ": " + result.stdout + result.stderr)
                self.assertRegex(result.stderr, r"check-drive: the check could not run: checkdrive.exe ended with exit "
                                                r"code \d+ without a whole report")
                self.assertIn("package: the drive could not be checked", result.stderr, name)
                self.assertEqual([], list(dist.iterdir()) if dist.exists() else [], f"{name}: something was left")

    def test_drives_with_errors_are_refused_showing_the_checkers_report(self):
        drive_errors = "the drive has errors; nothing was packed."
        cmdname = "CmdName must name a file inside the drive folder; nothing was packed."
        cases = [
            # name, configuration, arguments, the checker's finding, package's own last line
            ("a bad identifier", SAMPLE.replace("VID=0D64", "VID=0D6"), ["--installer", self.installer],
             'error: line 11: VID "0D6" is not four hexadecimal digits', drive_errors),
            ("no installer and a bad identifier", SAMPLE.replace("PID=5566", "PID=55G6"), ["--no-installer"],
             'error: line 12: PID "55G6" is not four hexadecimal digits', drive_errors),
            ("an installer name outside the drive", SAMPLE.replace("CmdName=setup.exe", "CmdName=..\\setup.exe"),
             ["--installer", self.installer], 'error: line 18: CmdName "..\\setup.exe" leads out of the drive folder.', cmdname),
            ("a typo in CmdName's key", SAMPLE.replace("CmdName=setup.exe", "CmdNmae=setup.exe"),
             ["--installer", self.installer], 'error: line 18: unknown key "CmdNmae" in [Device]: the launcher '
             'ignores it. Did you mean "CmdName"?', cmdname),
            ("an AppName longer than Explorer shows a drive's name",
             SAMPLE.replace("AppName=Vexmor Plurivo Tolva", "AppName=Vexmor Plurivo Tolva camera drive"),
             ["--installer", self.installer], "error: autorun.inf line 4: label= has", drive_errors),
            # Windows chooses what opens the installer by its name: under the other kind's name it does not start.
            ("a Windows Installer package under a program's name", SAMPLE,
             ["--installer", BUILD / "tests" / "recipe-2" / "setup.msi"],
             'error: line 18: CmdName "setup.exe" is a Windows Installer package, not a program as its name says: the '
             "launcher does not start it, and shows the [InstallError] box where the drive has one. Name it setup.msi "
             "and set CmdName=setup.msi.", drive_errors),
            ("a program under a package's name",
             SAMPLE.replace("CmdName=setup.exe", "CmdName=setup.msi").replace("CmdParam=/S", "CmdParam=/passive"),
             ["--installer", self.installer], 'error: line 18: CmdName "setup.msi" is a Windows program, not a Windows '
             "Installer package as its name says", drive_errors),
            ("the maker's autorun.inf naming an icon not on the drive", SAMPLE,
             ["--installer", self.installer, "--autorun",
              self.vendor_autorun("[autorun]\r\nopen=start.exe\r\nicon=tolva.ico\r\naction=Start\r\n")],
             'error: autorun.inf line 3: icon= "tolva.ico": no such file on the drive.', drive_errors),
        ]
        for name, config, args, finding, last_line in cases:
            with self.subTest(name):
                result, dist = self.package(*args, config=config, out=name)
                self.assertEqual(1, result.returncode, name + ": " + result.stdout + result.stderr)
                # The whole report, as check-drive prints it, naming the drive where it would be.
                report = result.stdout.splitlines()
                self.assertEqual(f"Checking the camera drive {dist}/drive", report[0], name)
                self.assertTrue([line for line in report if line.startswith(finding)], name + ": " + result.stdout)
                self.assertRegex(report[-1], r"^\d+ errors?, \d+ warnings?\.$", name)
                self.assertEqual("package: " + last_line, result.stderr.splitlines()[-1], name)
                self.assertFalse((dist / "tolva-camera-drive.zip").exists(), name)
                self.assertFalse((dist / "drive").exists(), name)
        self.assertFalse((self.scratch / "setup.exe").exists(), "an installer was put outside the drive")

    def test_a_windows_installer_package_is_looked_into(self):
        recipe = (ROOT / "sample" / "setup.wxs").read_text()
        shutil.copy(BUILD / "tests" / "standin-v2.exe", self.scratch / "tolva.exe")
        code = "UpgradeCode=\"61806D34-921A-44C8-B30F-C6DD312D1BA3\""
        component = "8E0E0152-BB85-4F25-996F-2D16F94557CD"
        assert code in recipe and f'Guid="{component}"' in recipe and 'Version="2.0.0"' in recipe
        # The installers' guide's command for a GUID of one's own, as the guide gives it.
        guide = (ROOT / "docs" / "installers.md").read_text()
        command = next(line.strip() for line in guide.splitlines() if "uuid.uuid4()).upper()" in line)
        own = [subprocess.run(["bash", "-c", command], check=True, capture_output=True, text=True).stdout.strip()
               for _ in range(2)]
        self.assertRegex(own[0], r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$", command)
        version = "line 23: The installer package's ProductVersion 2.0.0 "
        cases = [
            # name, the recipe's changes, a change of the package's bytes, AppVersion, exit code, a line of the
            # report (None: no finding of a code)
            ("a good package", [], None, "2.0", 0, "info: " + version + "is not lower than AppVersion"),
            # Windows Installer compares three numbers: 2.0.0.9 is 2.0.0 to it.
            ("a fourth number beyond its compare", [], None, "2.0.0.9", 0, "info: " + version + "is not lower"),
            ("a version below AppVersion", [], None, "2.1", 1, "error: " + version + "is lower than AppVersion "
                                                                 "2.1.0.0 in the first three numbers"),
            ("the guide's own GUIDs", [(code, f'UpgradeCode="{own[0]}"'), (component, own[1])], None, "2.0", 0, None),
            # wixl builds both, with exit code 0: an empty code in braces, and none at all.
            ("an empty UpgradeCode", [(code, 'UpgradeCode=""')], None, "2.0", 1,
             "error: The installer package's UpgradeCode is empty (\"{}\"): Windows Installer then cannot tell an "
             "installed older version"),
            ("no UpgradeCode", [(code, "")], None, "2.0", 1, "error: The installer package has no UpgradeCode"),
            # wixl writes a component's GUID in upper case whatever its source says; other tools keep what
            # they are given: the package's own string, made lower case in place.
            ("a component's GUID in lower case", [], "{" + component + "}", "2.0", 1,
             f"error: The installer package's component \"Application\": its GUID (ComponentId) "
             f"\"{{{component.lower()}}}\" is not one as Windows Installer takes it"),
            ("an empty component GUID", [(f'Guid="{component}"', 'Guid=""')], None, "2.0", 0,
             "warning: The installer package's component \"Application\" has an empty GUID (ComponentId)"),
        ]
        for name, changes, lower, app_version, exit_code, finding in cases:
            with self.subTest(name):
                changed = recipe
                for old, new in changes:
                    changed = changed.replace(old, new)
                (self.scratch / "setup.wxs").write_text(changed)
                subprocess.run(["wixl", "-D", "APPFILE=tolva.exe", "-o", "setup.msi", "setup.wxs"], cwd=self.scratch,
                               check=True, capture_output=True)
                if lower:
                    package = (self.scratch / "setup.msi").read_bytes()
                    self.assertEqual(1, package.count(lower.encode()), name)
                    (self.scratch / "setup.msi").write_bytes(package.replace(lower.encode(), lower.lower().encode()))
                config = SAMPLE.replace("\n;AppVersion=2.0\r", f"\nAppVersion={app_version}\r").replace(
                    "CmdName=setup.exe", "CmdName=setup.msi").replace("CmdParam=/S", "CmdParam=/passive")
                result, _ = self.package("--installer", self.scratch / "setup.msi", config=config, out=name)
                self.assertEqual(exit_code, result.returncode, name + ": " + result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                if finding:
                    self.assertTrue([line for line in lines if line.startswith(finding)], name + ": " + result.stdout)
                else:
                    self.assertFalse([line for line in lines if line.startswith(("error", "warning"))], name + ": " +
                                     result.stdout)

    def test_an_installer_older_than_app_version_is_said_again_last(self):
        shutil.copy(BUILD / "tests" / "standin-v2.exe", self.installer)
        result, _ = self.package("--installer", self.installer,
                                 config=SAMPLE.replace("\n;AppVersion=2.0\r", "\nAppVersion=2.1\r"))
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        warning = ("warning: line 23: The installer's own version resource says 2.0.0.0, lower than AppVersion 2.1.0.0: "
                   "if the application it installs is that old too")
        self.assertTrue(result.stdout.splitlines()[-1].startswith("package: packed, but " + warning), result.stdout)

    def test_a_run_that_fails_leaves_the_package_made_before_as_it_was(self):
        good, dist = self.package("--installer", self.installer, "--image", "fat", "--size", "2M", out="keep")
        self.assertEqual(0, good.returncode, good.stdout + good.stderr)
        checker = self.scratch / "checker"
        checker.write_text("#!/bin/sh\nexit 124\n")
        checker.chmod(0o755)
        program = self.scratch / "signable-setup.exe"
        shutil.copy(BUILD / "tests" / "signatures" / "unsigned.exe", program)
        expired = certificate(self.scratch / "keys", "expired", "20200101000000Z", "20210101000000Z")
        before, beside = self.snapshot(dist), sorted(p.name for p in self.scratch.iterdir())
        self.assertIn("tolva-camera-drive.img", before)
        cases = [
            # name, arguments, configuration, environment, exit code[, a text of stderr]
            ("a drive with errors", ["--installer", self.installer], SAMPLE.replace("VID=0D64", "VID=0D6"), {}, 1),
            ("a drive that does not fit", ["--installer", self.installer, "--image", "fat", "--size", "400K"], SAMPLE,
             {}, 1),
            ("a package under a program's name", ["--installer", BUILD / "tests" / "recipe-2" / "setup.msi"], SAMPLE, {},
             1),
            ("a check that cannot run", ["--no-installer", "--label", "Tolva"], SAMPLE, {"TOLVA_CHECKER": str(checker)},
             CHECK_NOT_RUN),
            ("signing that fails", ["--installer", self.installer, "--sign", SIGNED / "test.pfx", "--password-file",
                                    self.installer], SAMPLE, {}, 1),
            ("a certificate without its key", ["--installer", self.installer, "--sign", SIGNED / "cert.pem"], SAMPLE,
             {}, 1, f"sign: {SIGNED / 'cert.pem'} is a certificate or a key alone (PEM or DER), not a .pfx"),
            ("an expired certificate", ["--installer", self.installer, "--sign", expired], SAMPLE, {}, 1,
             f"sign: the certificate in {expired} expired on 2021-01-01 00:00 UTC"),
            # Signed in the scratch folder, and not packed: no line says it was signed.
            ("a signed drive with errors", ["--installer", program, "--sign", SIGNED / "test.pfx", "--password-file",
                                            SIGNED / "password"], SAMPLE.replace("VID=0D64", "VID=0D6"), {}, 1),
        ]
        for name, args, config, env, code, *said in cases:
            with self.subTest(name):
                result, _ = self.package(*args, config=config, out="keep", env=env)
                self.assertEqual(code, result.returncode, name + ": " + result.stdout + result.stderr)
                for text in said:
                    self.assertIn(text, result.stderr, name)
                self.assertFalse([line for line in result.stdout.splitlines() if line.startswith("signed ")], name)
                self.assertRegex(result.stderr.splitlines()[-1], rf"^package: .*; nothing was packed \({re.escape(str(dist))}"
                                                                 r" keeps the package made before, as it was\)\.$", name)
                # Byte for byte, and nothing beside it: the scratch folder is gone too.
                self.assertEqual(before, self.snapshot(dist), name)
                self.assertEqual(beside, sorted(p.name for p in self.scratch.iterdir()), name)


def string_resource(program, number):
    """A string of a program's string table: block number // 16 + 1 holds 16 strings, each a count of
    UTF-16 units and the units."""
    block = pe_image.PeFile(Path(program).read_bytes()).resources(RT_STRING, number // 16 + 1)[0]
    at = 0
    for _ in range(number % 16):
        at += 2 + 2 * struct.unpack_from("<H", block, at)[0]
    units = struct.unpack_from("<H", block, at)[0]
    return block[at + 2:at + 2 + 2 * units].decode("utf-16-le")


class Brand(unittest.TestCase):
    def test_the_makers_brand_in_the_launchers_properties_and_its_signature(self):
        with tempfile.TemporaryDirectory() as folder:
            scratch = Path(folder)
            # An icon of one picture: its bytes go into start.exe as they are.
            picture = b"\x89PNG\r\n\x1a\n the maker's own picture " * 4
            icon = scratch / "acme.ico"
            icon.write_bytes(b"\0\0\1\0\1\0" + bytes([32, 32, 0, 0, 1, 0, 32, 0]) + len(picture).to_bytes(4, "little")
                             + (22).to_bytes(4, "little") + picture)
            config = scratch / "TolvaDevice.Inf"
            config.write_bytes(SAMPLE.replace("AppName=Vexmor Plurivo Tolva", "AppName=Acme Cam").encode("utf-16"))
            result = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--no-installer", "--out",
                                     scratch / "dist", "--icon", icon, "--company", "Acme \"Optics\" Ltd", "--product",
                                     "Acme Caméra 7", "--file-description", "Acme Cam start-up", "--sign",
                                     SIGNED / "test.pfx", "--password-file", SIGNED / "password"],
                                    capture_output=True, text=True)
            self.assertEqual(0, result.returncode, result.stdout + result.stderr)
            start = scratch / "dist" / "drive" / "start.exe"
            version, strings = pe_image.PeFile(start.read_bytes()).version_info()
            self.assertEqual(("Acme \"Optics\" Ltd", "Acme Caméra 7", "Acme Cam start-up"),
                             (strings["CompanyName"], strings["ProductName"], strings["FileDescription"]))
            # The taskbar's name of the splash while the installer runs: the product, not the kit's.
            self.assertEqual("Acme Caméra 7", string_resource(start, IDS_SPLASH_TITLE))
            self.assertIn(picture, start.read_bytes())
            # The signature's description, which the UAC prompt shows: the configuration's AppName.
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNED / "cert.pem", "-in", start],
                                    capture_output=True, text=True)
            self.assertIn("Text description: Acme Cam\n", verify.stdout, verify.stdout + verify.stderr)
            # The manifest records the brand, with which the same commit builds the same file again.
            manifest = (scratch / "dist" / "tolva-camera-drive.manifest").read_text(encoding="utf-8").splitlines()
            for line in ('# TOLVA_COMPANY=Acme "Optics" Ltd', "# TOLVA_PRODUCT=Acme Caméra 7",
                         "# TOLVA_DESCRIPTION=Acme Cam start-up", "# icon " + hashlib.sha256(icon.read_bytes()).hexdigest()):
                self.assertIn(line, manifest)
            # The next run without the brand packs the kit's own launcher.
            plain = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--no-installer", "--out",
                                    scratch / "dist"], capture_output=True, text=True)
            self.assertEqual(0, plain.returncode, plain.stdout + plain.stderr)
            self.assertEqual((BUILD / "start.exe").read_bytes(), start.read_bytes())
            self.assertEqual("Vexmor Plurivo Tolva", string_resource(start, IDS_SPLASH_TITLE))


if __name__ == "__main__":
    unittest.main()
