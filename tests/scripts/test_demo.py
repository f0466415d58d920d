"""scripts/demo --drive on a packed drive, as a camera maker tries it: what the launcher shows
and starts, with the camera attached, missing, or the software installed already; the drive's
ISO image as a CD-ROM drive, made with the Windows Installer package of sample/setup.wxs; and a
folder without the launcher refused."""
import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
SAMPLE = (ROOT / "sample" / "TolvaDevice.Inf").read_bytes().decode("utf-16")
BRAND = "Acme Cam Studio"
GERMAN = "Die Kamera ist nicht angeschlossen. Schlie\u00dfen Sie die Kamera an und starten Sie erneut."


def folder_of(case):
    """The folder of a test class's demonstrations and screenshots: each class runs as a check of its own."""
    return BUILD / ("demo-" + type(case).__name__)


def demo(case, *args):
    """Runs scripts/demo on a screen of its own, in the test class's folder; returns its exit code and
    its lines. One demonstration runs at a time: each boots an emulated machine where this kernel runs
    no 32-bit code, and two at once on two processors took longer than one after the other."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "LC_ALL")}
    env["TOLVA_DEMO_DIR"] = str(folder_of(case))
    BUILD.mkdir(parents=True, exist_ok=True)
    with open(BUILD / "demo.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        result = subprocess.run([ROOT / "scripts" / "demo", *args], capture_output=True, text=True, env=env,
                                timeout=1800)
    return result.returncode, result.stdout.splitlines(), result.stderr


def png_size(path):
    """Width and height from a PNG file's header."""
    return struct.unpack(">II", Path(path).read_bytes()[16:24])


class DemoWithADrive(unittest.TestCase):
    # The tests run in the order of their names, the one with the software installed first: a
    # prefix kept from it would make the next start the application without the installer.
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        scratch = Path(cls.scratch.name)
        # The maker's own camera: a product identifier of its own, in lower case, as the
        # launcher reads it (any case matches).
        assert "PID=5566" in SAMPLE and "[DeviceError]" in SAMPLE
        config = scratch / "TolvaDevice.Inf"
        config.write_bytes(SAMPLE.replace("PID=5566", "PID=7a01").encode("utf-16"))
        # Signed whole by package --sign, as a maker ships it: the launcher, the installer (unsigned
        # until then) and the configuration, each of which the signed launcher checks before it installs.
        # Branded as well: the splash is named after the maker's product.
        signed = BUILD / "tests" / "signed"
        packed = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--installer",
                                 BUILD / "tests" / "nsis-app-setup.exe", "--sign", signed / "test.pfx",
                                 "--password-file", signed / "password", "--product", BRAND, "--out",
                                 scratch / "dist"],
                                capture_output=True, text=True)
        assert packed.returncode == 0, packed.stdout + packed.stderr
        cls.drive = scratch / "dist" / "drive"
        assert (cls.drive / "TolvaDevice.Inf.sig").is_file(), packed.stdout

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_demo(self, *args):
        code, lines, errors = demo(self, "--drive", self.drive, *args)
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        self.assertIn("The launcher ended with exit code 0.", lines[-1:], report)
        return lines, report

    def started(self, lines):
        return [line.split(": ", 1)[1] for line in lines if line.startswith("Started by the launcher: ")]

    def assert_screenshots(self, lines, *names):
        shots = [line.split(": ", 1)[1] for line in lines if line.startswith("Screenshot: ")]
        self.assertEqual([str(folder_of(self) / (name + ".png")) for name in names], shots)
        for shot in shots:
            self.assertEqual(b"\x89PNG", Path(shot).read_bytes()[:4], shot)

    def test_camera_attached_the_splash_then_the_installed_application_at_150_percent(self):
        # At 150 %, as most PCs sold now run; the other demonstrations show 100 %.
        lines, report = self.run_demo("--dpi", "150")
        self.assertIn("Display scale: 144 DPI (150 %).", lines, report)
        self.assertIn(f"Camera drive E: {self.drive}", lines, report)
        # Windows reports identifiers in upper case; the launcher compares the values ignoring it.
        self.assertIn("Camera: attached, a disk whose USB device is USB\\VID_0D64&PID_7A01\\DEMO0001.", lines, report)
        self.assertIn("  The camera in TolvaDevice.Inf: VID 0D64, PID 7a01.", lines, report)
        self.assertIn("    disk    USB\\VID_0D64&PID_7A01\\DEMO0001  <- the camera", lines, report)
        self.assertIn("Installed: no (a fresh Windows).", lines, report)
        splash = lines.index(f'Splash: shown, "{BRAND}".')
        # 546 x 362 at 100 %, scaled and rounded; drawn by the launcher, not stretched by Windows.
        self.assertTrue(lines[splash + 1].startswith("Splash: 819 x 543 pixels at ("), report)
        # The drive's own NSIS installer, silent by CmdParam, installed the application, which
        # the launcher then started with the camera's drive.
        self.assertEqual(['"E:\\setup.exe" /S', '"C:\\App\\app.exe"  /DEVICE:E:\\'], self.started(lines), report)
        self.assertLess(splash, lines.index('Started by the launcher: "E:\\setup.exe" /S'))
        seen = lines[lines.index("Windows seen after the launcher ended:") + 1:]
        self.assertEqual('  TolvaStandIn "The camera software is running"', seen[0], report)
        self.assertNotIn("A box showed", report)
        self.assertFalse([line for line in lines if "is not run" in line or "was refused" in line], report)
        self.assertEqual("What the run did (the log's last line): the installer installed the software, the "
                         "application was started.", lines[-2], report)
        self.assert_screenshots(lines, "demo-splash", "demo-app")
        self.assertEqual((819, 543), png_size(folder_of(self) / "demo-splash.png"), report)

    def test_missing_camera_the_box_in_the_chosen_language(self):
        lines, report = self.run_demo("--missing", "--lang", "de")
        self.assertIn("Camera: not attached (the drive's camera is VID 0D64, PID 7a01).", lines, report)
        self.assertIn("Interface language: LC_ALL=de_DE.UTF-8.", lines, report)
        self.assertIn(f'Error box: caption "Vexmor Plurivo Tolva", text "{GERMAN}".', lines, report)
        # The run's log as the user's PC keeps it, in place of the debugger output.
        after = lines[lines.index(next(line for line in lines if line.startswith("The launcher's log (start-"))) + 1:]
        log = [line for line in after if line.startswith("  ")]
        self.assertTrue(any(line.endswith(" __GetCurrentLanguage = DEU ") for line in log), report)
        self.assertTrue(log[-1].endswith(" start.exe: the run ends: the camera is not connected; exit code 0"), report)
        self.assertEqual([], self.started(lines), report)
        self.assertNotIn("Splash: shown", report)
        self.assert_screenshots(lines, "demo-missing")

    def test_already_installed_the_application_started_directly(self):
        lines, report = self.run_demo("--installed")
        app = "C:\\Program Files\\Vexmor\\Plurivo Tolva\\tolva.exe"
        self.assertIn(f"Installed: the registry value AppName names {app}.", lines, report)
        self.assertIn("Splash: not shown.", lines, report)
        self.assertEqual([f'"{app}"  /DEVICE:E:\\'], self.started(lines), report)
        seen = lines[lines.index("Windows seen after the launcher ended:") + 1:]
        self.assertEqual('  TolvaStandIn "Vexmor Plurivo Tolva is running"', seen[0], report)
        self.assert_screenshots(lines, "demo-app")


class DemoWithAnImage(unittest.TestCase):
    def test_iso_image_as_a_cd_rom_drive_with_the_camera_missing(self):
        with tempfile.TemporaryDirectory() as folder:
            scratch = Path(folder)
            # The recipe as docs/installers.md gives it: the package built beside the application.
            shutil.copy(ROOT / "sample" / "setup.wxs", scratch)
            shutil.copy(BUILD / "tests" / "standin.exe", scratch / "tolva.exe")
            subprocess.run(["wixl", "-D", "APPFILE=tolva.exe", "-o", "setup.msi", "setup.wxs"], cwd=scratch,
                           check=True, capture_output=True)
            config = scratch / "TolvaDevice.Inf"
            config.write_bytes(SAMPLE.replace("PID=5566", "PID=7a02").replace("CmdName=setup.exe", "CmdName=setup.msi")
                               .replace("CmdParam=/S", "CmdParam=/passive").encode("utf-16"))
            packed = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--installer", scratch / "setup.msi",
                                     "--image", "iso", "--out", scratch / "dist"], capture_output=True, text=True)
            self.assertEqual(0, packed.returncode, packed.stdout + packed.stderr)
            image = scratch / "dist" / "tolva-camera-drive.iso"
            # At 200 %, where Windows draws the box of a program that declares it at that scale.
            code, lines, errors = demo(self, "--drive", image, "--missing", "--dpi", "200")
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        self.assertIn("Display scale: 192 DPI (200 %).", lines, report)
        # Drawn by Windows at the scale: about twice its 249 x 107 pixels at 100 % (Wine keeps part of
        # the margins).
        size = next(line for line in lines if line.startswith("Error box: ") and line.endswith(" pixels."))
        width, height = map(int, size[len("Error box: "):-len(" pixels.")].split(" x "))
        self.assertGreater(width, 1.7 * 249, report)
        self.assertGreater(height, 1.5 * 107, report)
        self.assertIn(f"Screenshot: {folder_of(self) / 'demo-missing.png'}", lines, report)
        self.assertIn(f"Image: {image} (ISO 9660 with Joliet: the names Windows reads, case kept).", lines, report)
        self.assertIn("Drive type: a CD-ROM drive.", lines, report)
        self.assertIn("Camera: not attached (the drive's camera is VID 0D64, PID 7a02).", lines, report)
        self.assertIn('Error box: caption "Vexmor Plurivo Tolva", text "The camera is not connected. Connect the camera '
                      'and start again.".', lines, report)
        self.assertFalse([line for line in lines if line.startswith("Started by the launcher")], report)
        self.assertEqual("The launcher ended with exit code 0.", lines[-1], report)


class DemoUpgrade(unittest.TestCase):
    def test_version_2_of_the_demonstration_drive_over_an_installed_1(self):
        code, lines, errors = demo(self, "--upgrade")
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        app = "C:\\Program Files\\Vexmor\\Plurivo Tolva\\tolva.exe"
        self.assertIn(f"Installed: the registry value AppName names {app}, of version 1.0.0.0; the drive's AppVersion "
                      "is 2.0.", lines, report)
        # The splash itself is not asserted here: its four seconds can pass before the demonstration's probe
        # starts where Wine is emulated and busy; e2e.test_installation sees it during an upgrade.
        started = [line.split(": ", 1)[1] for line in lines if line.startswith("Started by the launcher: ")]
        self.assertEqual(['"E:\\setup.exe" /S', f'"{app}"  /DEVICE:E:\\'], started, report)
        for line in ("the installed application is version 1.0.0.0, the drive's AppVersion is 2.0.0.0: the drive's "
                     "installer upgrades it", "upgraded: the installed application is now version 2.0.0.0"):
            # The run's log, as the demonstration prints it: a time, then the line.
            self.assertTrue([seen for seen in lines if seen.startswith("  ") and seen.endswith(" start.exe: " + line)],
                            f"{line}\n{report}")
        seen = lines[lines.index("Windows seen after the launcher ended:") + 1:]
        self.assertEqual('  TolvaStandIn "Vexmor Plurivo Tolva is running"', seen[0], report)
        self.assertEqual("The launcher ended with exit code 0.", lines[-1], report)


class DemoOwnUpgrade(unittest.TestCase):
    """The maker's own upgrade, with each recipe of docs/installers.md: the drive carries version 2.0,
    and --upgrade-from installs the application of version 1.0 where the maker's installer installs it."""

    def own_drive(self, scratch, recipe, cmd_name, cmd_param):
        """The maker's drive packed with the recipe's installer and AppVersion=2.0, and the older application."""
        config = scratch / "TolvaDevice.Inf"
        config.write_bytes(SAMPLE.replace("\n;AppVersion=2.0\r", "\nAppVersion=2.0\r")
                           .replace("CmdName=setup.exe", "CmdName=" + cmd_name)
                           .replace("CmdParam=/S", "CmdParam=" + cmd_param).encode("utf-16"))
        packed = subprocess.run([ROOT / "scripts" / "package", "--config", config, "--installer", recipe, "--out",
                                 scratch / "dist"], capture_output=True, text=True)
        self.assertEqual(0, packed.returncode, packed.stdout + packed.stderr)
        older = scratch / "1.0" / "tolva.exe"
        older.parent.mkdir()
        shutil.copy(BUILD / "tests" / "standin-v1.exe", older)
        return scratch / "dist" / "drive", older

    def nsis_recipe(self, folder, application, install_dir=None):
        """The recipe as docs/installers.md gives it, with the application it carries and its folder."""
        recipe = folder / "recipe"
        recipe.mkdir()
        text = (ROOT / "sample" / "setup.nsi").read_text()
        if install_dir:
            assert 'InstallDir "$PROGRAMFILES\\${VENDOR}\\Plurivo Tolva"' in text
            text = text.replace('InstallDir "$PROGRAMFILES\\${VENDOR}\\Plurivo Tolva"', f'InstallDir "{install_dir}"')
        (recipe / "setup.nsi").write_text(text)
        shutil.copy(BUILD / "tests" / application, recipe / "tolva.exe")
        subprocess.run(["makensis", "-V2", "-DAPPFILE=tolva.exe", "-DVERSION=2.0.0.0", "setup.nsi"], cwd=recipe,
                       check=True, capture_output=True)
        return recipe / "setup.exe"

    def upgrade(self, recipe, cmd_name, cmd_param, installed_at=None):
        with tempfile.TemporaryDirectory() as folder:
            drive, older = self.own_drive(Path(folder), recipe, cmd_name, cmd_param)
            code, lines, errors = demo(self, "--drive", drive, "--upgrade-from", older,
                                       *(["--installed-at", installed_at] if installed_at else []))
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        app = installed_at or "C:\\Program Files\\Vexmor\\Plurivo Tolva\\tolva.exe"
        self.assertIn(f"Installed: your application, {app} (a copy of {folder_of(self)}/installed/tolva.exe, of version "
                      "1.0.0.0), its path stored in the registry value AppName.", lines, report)
        self.assertEqual(not installed_at, "Installed where both recipes of docs/installers.md install it; "
                         "--installed-at PATH puts it where your installer does." in lines, report)
        started = [line.split(": ", 1)[1] for line in lines if line.startswith("Started by the launcher: ")]
        self.assertEqual(f'"{app}"  /DEVICE:E:\\', started[-1], report)
        self.assertTrue(started[0].startswith(f'"E:\\{cmd_name}" {cmd_param}'), report)
        for line in ("the installed application is version 1.0.0.0, the drive's AppVersion is 2.0.0.0: the drive's "
                     "installer upgrades it", "upgraded: the installed application is now version 2.0.0.0"):
            self.assertTrue([seen for seen in lines if seen.startswith("  ") and seen.endswith(" start.exe: " + line)],
                            f"{line}\n{report}")
        self.assertIn("The launcher ended with exit code 0.", lines, report)
        # The copy that the older one was is the one upgraded.
        self.assertEqual(f"After the run: your application at {app}, where the older one was installed, is version "
                         "2.0.0.0.", lines[-1], report)

    def test_the_nsis_recipes_2_0_over_its_1_0_in_the_makers_own_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            # The recipe's folder changed, as docs/installers.md asks the maker to.
            recipe = self.nsis_recipe(Path(folder), "standin-v2.exe", "$PROGRAMFILES\\Acme\\Cam Studio")
            self.upgrade(recipe, "setup.exe", "/S", "C:\\Program Files\\Acme\\Cam Studio\\tolva.exe")

    def test_the_windows_installer_recipes_2_0_over_its_1_0(self):
        self.upgrade(BUILD / "tests" / "recipe-2" / "setup.msi", "setup.msi", "/passive")

    def test_an_installer_that_leaves_it_older_runs_once_and_the_second_start_says_so(self):
        with tempfile.TemporaryDirectory() as folder:
            # The maker's slip: an installer of version 2.0 that carries the application of 1.0.
            recipe = self.nsis_recipe(Path(folder), "standin-v1.exe")
            drive, older = self.own_drive(Path(folder), recipe, "setup.exe", "/S")
            code, lines, errors = demo(self, "--drive", drive, "--upgrade-from", older, "--starts", "2")
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        second = lines.index("Start 2 of 2:")
        first, again = lines[lines.index("Start 1 of 2:"):second], lines[second:]
        app = "C:\\Program Files\\Vexmor\\Plurivo Tolva\\tolva.exe"
        self.assertIn('Started by the launcher: "E:\\setup.exe" /S', first, report)
        self.assertIn("What the run did (the log's last line): the installer ran, the software is still older than "
                      "AppVersion, the application was started.", first, report)
        # The second start on the same PC: the older application at once, the installer not again.
        self.assertEqual([f'Started by the launcher: "{app}"  /DEVICE:E:\\'],
                         [line for line in again if line.startswith("Started by the launcher: ")], report)
        self.assertTrue([line for line in again if line.startswith("The launcher's log (start-")], report)
        self.assertIn("What the run did (the log's last line): the upgrade is not tried again, the application was "
                      "started.", again, report)
        self.assertEqual(f"After the runs: your application at {app}, where the older one was installed, is version "
                         "1.0.0.0.", lines[-1], report)


class DemoOfARefusedDrive(unittest.TestCase):
    def test_start_exe_local_beside_the_launcher_gives_the_reason_of_exit_code_4(self):
        with tempfile.TemporaryDirectory() as folder:
            drive = Path(folder)
            shutil.copy(BUILD / "start.exe", drive)
            (drive / "TolvaDevice.Inf").write_bytes(SAMPLE.encode("utf-16"))
            (drive / "start.exe.local").mkdir()
            code, lines, errors = demo(self, "--drive", drive, "--missing")
        report = "\n".join(lines) + "\n" + errors
        self.assertEqual(0, code, report)
        self.assertEqual("The launcher ended with exit code 4: a file or folder start.exe.local lies beside it, which "
                         "would redirect its DLLs; it showed nothing and started nothing. Remove it (scripts/check-drive "
                         "names it).", lines[-1], report)


class DemoRefuses(unittest.TestCase):
    def test_a_folder_without_the_launcher_or_a_language_it_does_not_know(self):
        with tempfile.TemporaryDirectory() as scratch:
            (Path(scratch) / "TolvaDevice.Inf").write_bytes(SAMPLE.encode("utf-16"))
            for name, args, message in [
                    ("no_start_exe", ["--drive", scratch], f"demo: no start.exe in {scratch}: give the folder that holds "
                                                           "the launcher"),
                    ("no_folder", ["--drive", scratch + "/none"], f"demo: not a folder or an image: {scratch}/none"),
                    ("not_an_image", ["--drive", scratch + "/TolvaDevice.Inf"],
                     f"demo: {scratch}/TolvaDevice.Inf is neither an ISO 9660 image nor a FAT"),
                    ("unknown_language", ["--lang", "jp"], "demo: unknown language code jp; the launcher's codes: nl fr"),
                    ("a_language_as_a_pattern", ["--lang", ".*"], "demo: unknown language code .*; the launcher's"),
                    ("upgrade_of_a_drive", ["--upgrade", "--drive", scratch],
                     "demo: --upgrade shows the demonstration drive; it takes no --drive."),
                    ("a_scale_windows_does_not_offer", ["--dpi", "110"],
                     "demo: --dpi takes a display scale in percent: 100, 125, 150, 200 or 300."),
                    ("upgrade_installed", ["--upgrade", "--installed"],
                     "demo: --upgrade installs version 1.0 itself; it takes no --installed."),
                    ("an own upgrade without a drive", ["--upgrade-from", scratch + "/TolvaDevice.Inf"],
                     "demo: --upgrade-from installs your older application under your drive: give the drive"),
                    ("an own upgrade of no file", ["--drive", str(BUILD), "--upgrade-from", scratch + "/none.exe"],
                     f"demo: --upgrade-from: no file {scratch}/none.exe"),
                    ("installed nowhere the run sees", ["--installed", "C:\\Tools\\app.exe"],
                     "demo: --installed C:\\Tools\\app.exe: a fresh Windows holds no such file"),
                    ("no number of starts", ["--starts", "0"],
                     "demo: --starts takes how many starts in a row on the same PC: 1 to 9."),
                    ("a place without the older application", ["--installed-at", "C:\\App\\app.exe"],
                     "demo: --installed-at is where --upgrade-from installs your older application: give both."),
                    ("a place that is not on C:", ["--drive", str(BUILD), "--upgrade-from", scratch + "/TolvaDevice.Inf",
                                                   "--installed-at", "D:\\App\\app.exe"],
                     "demo: --installed-at takes the full path on C: where your installer puts the application"),
                    ("a place above a folder", ["--drive", str(BUILD), "--upgrade-from", scratch + "/TolvaDevice.Inf",
                                                "--installed-at", "C:\\App\\..\\..\\app.exe"],
                     "demo: --installed-at takes the full path on C: where your installer puts the application"),
                    ("installed, no such file", ["--installed", "Z:" + scratch.replace("/", "\\") + "\\app.exe"],
                     f"demo: --installed Z:{scratch.replace('/', chr(92))}\\app.exe: there is no file {scratch}/app.exe")
            ] + ([] if subprocess.run([ROOT / "scripts" / "can-run-32bit"]).returncode == 0 else [
                    # The virtual machine sees this project and the drive's folder, not the maker's home.
                    ("installed outside the shared folders",
                     ["--installed", "Z:" + scratch.replace("/", "\\") + "\\TolvaDevice.Inf"],
                     f"demo: --installed Z:{scratch.replace('/', chr(92))}\\TolvaDevice.Inf: the virtual machine that "
                     "runs 32-bit Wine here sees only this project")]):
                with self.subTest(name):
                    code, lines, errors = demo(self, *args)
                    self.assertEqual(2, code, name)
                    self.assertTrue(errors.startswith(message), errors)
                    self.assertEqual([], lines, name)


if __name__ == "__main__":
    unittest.main()
