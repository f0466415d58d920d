"""Starting the installer and the application, as the stand-ins record it."""
import shutil
import subprocess
import time
import unittest

from bed import BUILD, BedTest

SW_HIDE, SW_SHOWNORMAL = "0", "1"
STARTF_USESHOWWINDOW = 1


class Commands(BedTest):
    def config(self, cmd_name="setup.exe", cmd_param="/S"):
        self.write_config(f"[Device]\r\nForce=0\r\nCmdName={cmd_name}\r\nCmdParam={cmd_param}\r\n")

    def run_launcher(self, exe="E:\\start.exe", timeout=90):
        launcher = self.bed.launch(exe)
        self.assertEqual(0, self.finish(launcher, timeout))

    def test_installer_runs_hidden_through_the_shell_and_is_waited_for(self):
        self.config()
        self.bed.standin("E:\\setup.exe", store="C:\\App\\app.exe", hold=self.bed.hold_path())
        self.bed.standin("C:\\App\\app.exe")
        launcher = self.bed.launch()
        self.assertTrue(self.bed.wait_until(lambda: self.bed.runs("E:\\setup.exe"), 60), "installer not started")
        time.sleep(1.0)
        self.assertIsNone(launcher.poll(), "the launcher waits for the installer")
        self.assertEqual([], self.bed.runs("C:\\App\\app.exe"), "no application before the installer ended")
        self.bed.release_file().touch()
        self.assertEqual(0, self.finish(launcher))

        setup = self.bed.runs("E:\\setup.exe")
        self.assertEqual(1, len(setup))
        self.assertEqual(SW_HIDE, setup[0]["show"])
        self.assertTrue(int(setup[0]["flags"]) & STARTF_USESHOWWINDOW)
        self.assertTrue(setup[0]["cmdline"].endswith(" /S"), setup[0]["cmdline"])
        self.assertEqual(("2", "/S"), (setup[0]["argc"], setup[0]["arg1"]), "the installer reads /S as its switch")
        app = self.assert_runs("C:\\App\\app.exe", 1)
        self.assertEqual(SW_SHOWNORMAL, app[0]["show"])
        self.assertTrue(app[0]["cmdline"].endswith("  /DEVICE:E:\\"), app[0]["cmdline"])

    def test_before_vista_the_installer_is_created_in_its_own_folder(self):
        self.bed.set_windows_version("start-xp.exe", "winxp")
        for cmd_name, folder in [("setup.exe", "E:\\"), ("Driver\\setup.exe", "E:\\Driver\\")]:
            with self.subTest(cmd_name):
                self.setUp()
                (self.drive / "start.exe").rename(self.drive / "start-xp.exe")
                self.config(cmd_name)
                self.bed.standin("E:\\" + cmd_name, store="C:\\App\\app.exe")
                self.bed.standin("C:\\App\\app.exe")
                self.run_launcher("E:\\start-xp.exe")
                setup = self.bed.runs("E:\\" + cmd_name)
                self.assertEqual(1, len(setup))
                self.assertEqual(f'"E:\\{cmd_name}" /S', setup[0]["cmdline"], "the quoted path, then the parameters")
                self.assertEqual(("2", "/S"), (setup[0]["argc"], setup[0]["arg1"]), "the installer reads /S as its switch")
                self.assertEqual(folder.rstrip("\\") if len(folder) > 3 else folder, setup[0]["cwd"])
                self.assertEqual(SW_HIDE, setup[0]["show"])
                self.assertEqual(0x105, int(setup[0]["flags"]))
                self.assert_runs("C:\\App\\app.exe", 1)

    def test_through_the_shell_the_installer_works_in_its_own_folder_too(self):
        # The launcher itself works where the bed started it, neither E:\ nor E:\Driver.
        for cmd_name, folder in [("setup.exe", "E:\\"), ("Driver\\setup.exe", "E:\\Driver")]:
            with self.subTest(cmd_name):
                self.setUp()
                self.config(cmd_name)
                self.bed.standin("E:\\" + cmd_name, store="C:\\App\\app.exe")
                self.bed.standin("C:\\App\\app.exe")
                self.run_launcher()
                setup = self.bed.runs("E:\\" + cmd_name)
                self.assertEqual(1, len(setup))
                self.assertEqual(folder, setup[0]["cwd"])
                app = self.assert_runs("C:\\App\\app.exe", 1)
                self.assertNotEqual(folder, app[0]["cwd"], "the application's start is left as it was")

    def test_application_gets_the_launchers_drive_and_is_not_waited_for(self):
        self.config()
        self.bed.set_app_path("C:\\App\\app.exe")
        self.bed.standin("C:\\App\\app.exe", hold=self.bed.hold_path())
        # Wine names the module with an upper-case drive letter however it was started,
        # so a lower-case drive is covered by the unit tests of the parameter text.
        for exe, expected in [("E:\\start.exe", " /DEVICE:E:\\")]:
            with self.subTest(exe):
                before = len(self.bed.runs("C:\\App\\app.exe"))
                self.run_launcher(exe, timeout=30)
                runs = self.assert_runs("C:\\App\\app.exe", before + 1)
                self.assertTrue(runs[-1]["cmdline"].endswith(" " + expected), runs[-1]["cmdline"])
                self.assertEqual(SW_SHOWNORMAL, runs[-1]["show"])
        self.bed.release_file().touch()

    def test_nothing_is_started_without_a_known_path(self):
        self.config()
        self.bed.standin("E:\\setup.exe")  # stores nothing
        self.bed.standin("C:\\App\\app.exe")
        self.run_launcher()
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")))
        self.assert_runs("C:\\App\\app.exe", 0)

    def test_missing_installer_does_not_hang(self):
        self.config("missing.exe")
        launcher = self.bed.launch()
        # The shell tells the user itself; the launcher goes on once it is answered.
        box = self.bed.probe("msgbox", 60000)
        self.assertEqual(0, box["_rc"], "the shell's message")
        self.assertEqual("", box["covered_by"], "the splash does not cover it")
        self.assertEqual(0, self.finish(launcher))
        self.assertIsNone(self.bed.app_path())


class RealInstaller(BedTest):
    """An installer made with NSIS, silent only with /S: without it, its first page waits for a click."""

    def test_installs_silently_on_both_ways(self):
        self.bed.set_windows_version("start-xp.exe", "winxp")
        for exe in ("start.exe", "start-xp.exe"):
            with self.subTest(exe):
                self.setUp()
                if exe != "start.exe":
                    (self.drive / "start.exe").rename(self.drive / exe)
                self.write_config("[Device]\r\nForce=0\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n")
                shutil.copy(BUILD / "tests" / "nsis-setup.exe", self.drive / "setup.exe")
                self.bed.standin("C:\\App\\app.exe")
                launcher = self.bed.launch("E:\\" + exe)
                try:
                    code = launcher.wait(timeout=120)
                except subprocess.TimeoutExpired:
                    launcher.kill()
                    self.fail("the launcher waits: the installer did not run silently")
                self.assertEqual(0, code)
                self.assertEqual("C:\\App\\app.exe", self.bed.app_path(), "installed")
                self.assert_runs("C:\\App\\app.exe", 1)


class NothingHiddenBehindTheSplash(BedTest):
    """Every box that waits for the user while the splash is up shows above it; once answered,
    the run ends by itself."""

    def test_boxes_are_above_the_splash(self):
        cases = [
            # name, CmdName, installer settings (None: no installer), application started
            ("installer_asks", "setup.exe", {"store": "C:\\App\\app.exe", "msgbox": "Restart now?"}, 1),
            # The shell says that the installer is missing.
            ("installer_missing", "missing.exe", None, 0),
        ]
        for name, cmd_name, settings, app_runs in cases:
            with self.subTest(name):
                self.setUp()
                self.write_config(f"[Device]\r\nForce=0\r\nCmdName={cmd_name}\r\nCmdParam=/S\r\n")
                if settings is not None:
                    self.bed.standin("E:\\setup.exe", **settings)
                self.bed.standin("C:\\App\\app.exe")
                launcher = self.bed.launch()
                self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"], "the splash is up")
                box = self.bed.probe("msgbox", 60000)
                self.assertEqual(0, box["_rc"], "a box")
                self.assertEqual("", box["covered_by"], "nothing covers the box")
                self.assertEqual(0, self.finish(launcher))
                self.assert_runs("C:\\App\\app.exe", app_runs)


if __name__ == "__main__":
    unittest.main()
