"""The installation as the user meets it: every page above the splash, the whole installation
waited for and no longer, a Windows Installer package on every Windows, a failure told, and
what the registry holds from before."""
import shutil
import time
import unittest

from bed import BUILD, BedTest

WS_EX_TOPMOST = 0x8
APP = "C:\\App\\app.exe"
CAPTION = "Tolva Kamera"
GERMAN = "Die Kamerasoftware konnte nicht installiert werden."
DEFAULT = "The camera software could not be installed."
INSTALL_ERROR = f"[InstallError]\r\nde={GERMAN}\r\nDefault={DEFAULT}\r\n"


class InstallationTest(BedTest):
    """What the cases of the installation share: the drive's configuration, the launcher as
    Windows XP runs it, and that no box shows."""
    def config(self, cmd_name="setup.exe", cmd_param="/S", install_error=True):
        self.write_config(f"[Device]\r\nForce=0\r\nAppName={CAPTION}\r\nCmdName={cmd_name}\r\nCmdParam={cmd_param}\r\n"
                          + (INSTALL_ERROR if install_error else ""))

    def upgrade_config(self, app_version="2.0", cmd_name="setup.exe"):
        self.write_config(f"[Device]\r\nForce=0\r\nAppName={CAPTION}\r\nCmdName={cmd_name}\r\nCmdParam=/S\r\n"
                          f"AppVersion={app_version}\r\n" + INSTALL_ERROR)

    def xp_launcher(self):
        """start.exe as Windows XP runs it: process creation, not the shell."""
        self.bed.set_windows_version("start-xp.exe", "winxp")
        (self.drive / "start.exe").rename(self.drive / "start-xp.exe")
        return "E:\\start-xp.exe"

    def assert_no_box(self, ms=1500):
        self.assertEqual(0, self.bed.probe("nobox", ms)["_rc"], "no box")


class Installation(InstallationTest):

    # -- pages above the splash -------------------------------------------------------
    def test_a_borderless_page_of_the_installer_comes_above_the_splash(self):
        self.config()
        self.bed.standin("E:\\setup.exe", store=APP, page="Choose where to install")
        self.bed.standin(APP)
        launcher = self.bed.launch()
        self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"], "the splash is up")
        page = self.bed.probe("window", "TolvaStandInPage", 60000)
        self.assertEqual(0, page["_rc"], "the installer's page shows")
        self.assertEqual("", page["covered_by"], "nothing covers the page")
        self.assertEqual(0, self.finish(launcher), "the page was closed, the run goes on")
        self.assert_runs(APP, 1)

    def test_a_minimised_window_leaves_the_splash_on_top(self):
        self.config()
        self.bed.standin("E:\\setup.exe", store=APP, minimized="Downloading")
        self.bed.standin(APP)
        launcher = self.bed.launch()
        window = self.bed.probe("window", "TolvaStandIn", 60000, "keep")
        self.assertEqual(("0", "1"), (str(window["_rc"]), window["iconic"]), "a minimised window of the installer")
        time.sleep(1.0)
        splash = self.bed.probe("splash", 5000)
        self.assertEqual(0, splash["_rc"])
        self.assertTrue(int(splash["exstyle"]) & WS_EX_TOPMOST, "still always on top")
        self.assertEqual(0, self.bed.probe("window", "TolvaStandIn", 5000)["_rc"])
        self.assertEqual(0, self.finish(launcher))
        self.assert_runs(APP, 1)

    # -- a Windows Installer package ----------------------------------------------------
    def test_a_windows_installer_package_installs_on_both_ways(self):
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                shutil.copy(BUILD / "tests" / "msi-setup.msi", self.drive / "setup.msi")
                # The package from the last way would count as installed already.
                self.bed.wine("msiexec", "/x", "E:\\setup.msi", "/qn", timeout=180)
                self.bed.wine("reg", "delete", "HKLM\\Software\\Vexmor\\Plurivo Tolva\\2.0", "/f")
                self.config("setup.msi", "/qn")
                self.bed.standin(APP)
                self.assertEqual(0, self.finish(self.bed.launch(exe), 240))
                self.assertEqual(APP, self.bed.app_path(), "installed")
                runs = self.assert_runs(APP, 1)
                self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"), runs[0]["cmdline"])
                self.assert_no_box(500)

    def test_a_package_named_as_a_program_is_not_started_and_the_failure_is_told(self):
        # On a drive that is not signed: the shell would fail to start it, with its own box.
        shutil.copy(BUILD / "tests" / "msi-setup.msi", self.drive / "setup.exe")
        self.config("setup.exe", "/qn")
        self.bed.standin(APP)
        trace = self.bed.root / "trace.txt"
        launcher = self.bed.launch(trace=trace)
        box = self.bed.probe("msgbox", 60000)
        self.assertEqual(0, box["_rc"], "the installation counts as failed")
        self.assertEqual((CAPTION, DEFAULT), (box["caption"], box["text"]))
        self.assertEqual(0, self.finish(launcher))
        self.assertIsNone(self.bed.app_path(), "nothing was installed")
        self.assert_runs(APP, 0)
        what = "is a Windows Installer package, not a Windows program as its name says"
        self.assertIn(f"start.exe: the installer E:\\setup.exe {what}: it is not run", self.bed.debugger_lines(trace))
        self.assertEqual(f"start.exe: the run ends: the installer was refused: it {what}; exit code 0",
                         self.bed.log_lines(self.bed.logs()[-1])[-1])

    # -- the NSIS recipe ------------------------------------------------------------------
    def test_the_nsis_recipe_installs_silently_and_its_uninstaller_removes_what_it_stored(self):
        self.config("setup.exe", "/S")
        shutil.copy(BUILD / "tests" / "nsis-recipe" / "setup.exe", self.drive / "setup.exe")
        folder = "C:\\Program Files\\Vexmor\\Plurivo Tolva"
        self.assertEqual(0, self.finish(self.bed.launch(), 120))
        self.assertEqual(folder + "\\tolva.exe", self.bed.app_path(), "installed")
        # The upgrade's recipe tests, which install into the same folder, run in a bed of their own.
        runs = self.assert_runs(folder + "\\tolva.exe", 1)
        self.assertTrue(runs[-1]["cmdline"].endswith("  /DEVICE:E:\\"), runs[-1]["cmdline"])
        self.assert_no_box(500)
        # NSIS's uninstaller runs from a copy of itself and ends at once: what it removes is waited for.
        self.bed.wine(folder + "\\uninstall.exe", "/S")
        program = self.bed.windows_to_unix(folder + "\\tolva.exe")
        self.assertTrue(self.bed.wait_until(lambda: self.bed.app_path() is None and not program.exists(), 60),
                        "the uninstaller removes the application and AppName")

    # -- the whole installation ---------------------------------------------------------
    def test_a_starter_that_ends_at_once_is_followed_to_the_real_installer(self):
        chains = [
            ("starter", ["setup.exe", "real.exe"]),
            ("starter_of_a_starter", ["setup.exe", "middle.exe", "real.exe"]),
        ]
        for name, chain in chains:
            with self.subTest(name):
                self.setUp()
                self.config()
                for program, started in zip(chain, chain[1:]):
                    self.bed.standin("E:\\" + program, start="E:\\" + started)
                self.bed.standin("E:\\real.exe", sleep=4000, store=APP)
                self.bed.standin(APP)
                launcher = self.bed.launch()
                self.assertTrue(self.bed.wait_until(lambda: self.bed.runs("E:\\real.exe"), 60), "the real installer runs")
                time.sleep(1.0)
                self.assertEqual(0, self.bed.probe("splash", 1000)["_rc"], "the splash stays while it runs")
                self.assertEqual([], self.bed.runs(APP), "no application before the real installer ended")
                self.assertEqual(0, self.finish(launcher))
                self.assert_runs(APP, 1)
                self.assert_no_box()

    def test_a_real_installer_that_broke_away_from_the_job_is_followed(self):
        # The starter ends at once; the real installer, outside the launcher's job as an
        # elevated one is on Windows, stores the application at its end and starts it itself.
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                self.config()
                self.bed.standin("E:\\setup.exe", breakaway="E:\\real.exe")
                self.bed.standin("E:\\real.exe", sleep=4000, store=APP, start=APP)
                self.bed.standin(APP, window="Camera software")
                trace = self.bed.root / "trace.txt"
                launcher = self.bed.launch(exe, trace=trace)
                self.assertTrue(self.bed.wait_until(lambda: self.bed.runs("E:\\real.exe"), 60), "the real installer runs")
                time.sleep(1.0)
                self.assertEqual(0, self.bed.probe("splash", 1000)["_rc"], "the splash stays while it runs")
                self.assertEqual(0, self.finish(launcher, 60))
                self.assert_runs(APP, 1)
                self.assertIn("start.exe: the installation started the application, which still runs: "
                              "it is not started again", self.bed.debugger_lines(trace))
                self.assert_no_box()

    def test_an_application_that_the_installer_started_is_not_started_twice(self):
        cases = [
            # name, the installer's settings, the application's, starts of the application in all
            ("still_running", {"store": APP, "start": APP}, {"window": "Camera software"}, 1),
            # Started first thing, it has recorded its start and ended long before the installer
            # ends, also where Wine is emulated and a program takes seconds to start.
            ("ran_and_ended", {"spawn": APP, "hold": APP + ".log", "sleep": 3000, "store": APP}, {}, 2),
        ]
        for name, installer, app, starts in cases:
            with self.subTest(name):
                self.setUp()
                self.config()
                self.bed.standin("E:\\setup.exe", **installer)
                self.bed.standin(APP, **app)
                launcher = self.bed.launch()
                self.assertEqual(0, self.finish(launcher, 60), "the application does not hold the launcher")
                runs = self.assert_runs(APP, starts)
                not_again = ("start.exe: the installation started the application, which still runs: "
                             "it is not started again")
                lines = self.bed.log_lines(self.bed.logs()[-1])
                if starts == 2:
                    self.assertTrue(runs[1]["cmdline"].endswith("  /DEVICE:E:\\"), runs[1]["cmdline"])
                    self.assertNotIn(not_again, lines)
                else:
                    self.assertIn(not_again, lines)
                    self.assertEqual(0, self.bed.probe("window", "TolvaStandIn", 5000)["_rc"], "it keeps running")

    def test_an_agent_in_the_applications_folder_does_not_hold_the_launcher(self):
        agent = "C:\\App\\agent.exe"
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                self.config()
                self.bed.standin("E:\\setup.exe", store=APP, start=agent)
                self.bed.standin(agent, hold=self.bed.hold_path())
                self.bed.standin(APP)
                self.assertEqual(0, self.finish(self.bed.launch(exe), 180))
                # What the installation leaves running elsewhere would hold it for a minute, and
                # the launcher would say that it stopped waiting for it.
                lines = self.bed.log_lines(self.bed.logs()[-1])
                self.assertIn("start.exe: the installer ended with exit code 0", lines)
                self.assertEqual([], [line for line in lines if "stopped waiting" in line])
                self.assert_runs(APP, 1)
                self.assertEqual(1, len(self.bed.runs(agent)), "the agent was started, and is left running")

    # -- what the registry holds from before ----------------------------------------------
    def test_a_stored_application_whose_file_is_missing_is_installed_again(self):
        self.config()
        self.bed.set_app_path("C:\\App\\removed.exe")
        self.bed.standin("E:\\setup.exe", store=APP, sleep=1500)
        self.bed.standin(APP)
        launcher = self.bed.launch()
        self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"], "installing, not a dead end")
        self.assertEqual(0, self.finish(launcher))
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")))
        self.assert_runs(APP, 1)
        self.assert_no_box(500)

    def test_an_expandable_stored_path_is_started_expanded_and_counts_as_installed(self):
        self.config()
        self.bed.standin("E:\\setup.exe", storeexpand="%SystemDrive%\\App\\app.exe")
        self.bed.standin(APP)
        self.assertEqual(0, self.finish(self.bed.launch()))
        runs = self.assert_runs(APP, 1)
        self.assertTrue(runs[0]["cmdline"].startswith('"C:\\App\\app.exe"'), runs[0]["cmdline"])
        self.assert_no_box(500)
        # The next start finds the software installed.
        self.assertEqual(0, self.finish(self.bed.launch()))
        self.assert_runs(APP, 2)
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")), "the installer is not run again")

    # -- a failed installation ----------------------------------------------------------
    def test_a_failed_installation_is_told_in_the_users_language(self):
        for name, lc_all, text in [("german", "de_DE.UTF-8", GERMAN), ("falls_back_to_default", "fr_FR.UTF-8", DEFAULT)]:
            with self.subTest(name):
                self.setUp()
                self.config()
                self.bed.standin("E:\\setup.exe", exit=1)  # stores nothing
                self.bed.standin(APP)
                launcher = self.bed.launch(lc_all=lc_all)
                box = self.bed.probe("msgbox", 60000, "keep")
                self.assertEqual(0, box["_rc"], "a box")
                self.assertEqual((CAPTION, text), (box["caption"], box["text"]))
                self.assertEqual("", box["covered_by"])
                # Windows would open it behind other programs' windows otherwise.
                self.assertTrue(int(box["exstyle"]) & WS_EX_TOPMOST, "the box comes to the front")
                self.assertEqual(0, self.bed.probe("gone", 0)["_rc"], "the splash has closed before the box")
                self.assertEqual(0, self.bed.probe("msgbox", 5000)["_rc"])
                self.assertEqual(0, self.finish(launcher))
                self.assert_runs(APP, 0)

    def test_no_box_without_the_section(self):
        self.config(install_error=False)
        self.bed.standin("E:\\setup.exe", exit=1)
        launcher = self.bed.launch()
        self.assertEqual(0, self.finish(launcher))
        self.assert_no_box()
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")))

    def test_a_missing_installer_before_vista_is_told(self):
        self.config("missing.exe")
        launcher = self.bed.launch(self.xp_launcher())
        box = self.bed.probe("msgbox", 60000)
        self.assertEqual(0, box["_rc"], "nothing else tells the user")
        self.assertEqual((CAPTION, DEFAULT), (box["caption"], box["text"]))
        self.assertEqual(0, self.finish(launcher))


class Upgrades(InstallationTest):
    """An installed application older than the drive's AppVersion: a class of its own, which runs
    beside the installation's in a bed of its own."""
    def test_an_older_application_is_upgraded_behind_the_splash_on_both_ways(self):
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                self.upgrade_config()
                self.bed.standin(APP, build="standin-v1.exe")
                self.bed.set_app_path(APP)
                self.bed.standin("E:\\tolva-2.exe", build="standin-v2.exe")
                self.bed.standin("E:\\setup.exe", sleep=1500, install="E:\\tolva-2.exe>" + APP, store=APP)
                trace = self.bed.root / "trace.txt"
                launcher = self.bed.launch(exe, trace=trace)
                self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"], "the splash shows while it upgrades")
                self.assertEqual(0, self.finish(launcher, 120))
                installs = self.bed.runs("E:\\setup.exe")
                self.assertEqual(1, len(installs))
                self.assertEqual("/S", installs[0]["arg1"], "the same switches as for a first installation")
                runs = self.assert_runs(APP, 1)
                self.assertEqual("2.0.0.0", runs[0].get("version"), "the new version is started, once")
                self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"), runs[0]["cmdline"])
                lines = self.bed.debugger_lines(trace)
                self.assertIn("start.exe: the installed application is version 1.0.0.0, the drive's AppVersion is "
                              "2.0.0.0: the drive's installer upgrades it", lines)
                self.assertIn("start.exe: upgraded: the installed application is now version 2.0.0.0", lines)
                self.assert_no_box(500)

    def test_a_question_of_the_upgrade_holds_the_splash_past_the_minute_until_answered(self):
        # The starter ends at once; the real installer asks the owner to close the camera software
        # before it puts the new version in place. The old application is stored all along.
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                self.upgrade_config()
                self.bed.standin(APP, build="standin-v1.exe")
                self.bed.set_app_path(APP)
                self.bed.standin("E:\\tolva-2.exe", build="standin-v2.exe")
                self.bed.standin("E:\\setup.exe", start="E:\\real.exe")
                self.bed.standin("E:\\real.exe", msgbox="Close the camera software first", start="E:\\copy.exe")
                self.bed.standin("E:\\copy.exe", install="E:\\tolva-2.exe>" + APP, store=APP)
                launcher = self.bed.launch(exe)
                self.assertEqual(0, self.bed.probe("msgbox", 60000, "keep")["_rc"], "the question shows")
                # Past the minute that what is left idle holds the wait for.
                time.sleep(65)
                self.assertIsNone(launcher.poll(), "the launcher waits while the question shows")
                self.assertEqual([], self.bed.runs(APP), "no application meanwhile")
                self.assertEqual(0, self.bed.probe("msgbox", 5000)["_rc"], "answered")
                self.assertEqual(0, self.finish(launcher, 120))
                runs = self.assert_runs(APP, 1)
                self.assertEqual("2.0.0.0", runs[0].get("version"), "the new version is started, once")
                self.assert_no_box(500)

    def test_no_upgrade_while_the_application_runs_and_the_next_start_upgrades(self):
        for way in ("shell", "process_creation"):
            with self.subTest(way):
                self.setUp()
                exe = "E:\\start.exe" if way == "shell" else self.xp_launcher()
                self.upgrade_config()
                self.bed.standin(APP, build="standin-v1.exe", hold=self.bed.hold_path())
                self.bed.set_app_path(APP)
                self.bed.standin("E:\\tolva-2.exe", build="standin-v2.exe")
                self.bed.standin("E:\\setup.exe", install="E:\\tolva-2.exe>" + APP, store=APP)
                running = self.bed.launch(program=APP)
                self.assertTrue(self.bed.wait_until(lambda: self.bed.runs(APP), 60), "the application runs")
                self.assertEqual(0, self.finish(self.bed.launch(exe), 60))
                runs = self.assert_runs(APP, 2)
                self.assertTrue(runs[1]["cmdline"].endswith("  /DEVICE:E:\\"),
                                "started with the drive: " + runs[1]["cmdline"])
                self.assertEqual([], self.bed.runs("E:\\setup.exe"), "no installer under the running application")
                self.assertIn("start.exe: the installed application runs: the upgrade waits for a start at which it "
                              "does not run", self.bed.log_lines(self.bed.logs()[-1]))
                self.bed.release_file().write_text("")
                self.assertEqual(0, self.finish(running, 60))
                # The copy that the launcher started saw the same release; the release file stays, so
                # that the upgraded application ends at once too.
                time.sleep(5)
                self.assertEqual(0, self.finish(self.bed.launch(exe), 120))
                self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")), "the next start upgrades")
                self.assertEqual("2.0.0.0", self.assert_runs(APP, 3)[2].get("version"))

    def test_an_application_not_older_than_the_drives_is_started_at_once(self):
        cases = [
            # name, the installed application's build, the decision's line
            ("equal", "standin-v2.exe", "version 2.0.0.0, the drive's AppVersion is 2.0.0.0: it is started"),
            ("newer_never_downgraded", "standin-v3.exe",
             "version 3.0.0.0, the drive's AppVersion is 2.0.0.0: it is started, not downgraded"),
            ("no_version_resource", "standin.exe", "version cannot be read (error "),
        ]
        for name, build, line in cases:
            with self.subTest(name):
                self.setUp()
                self.upgrade_config()
                self.bed.standin(APP, build=build)
                self.bed.set_app_path(APP)
                self.bed.standin("E:\\setup.exe", store=APP)
                trace = self.bed.root / "trace.txt"
                self.assertEqual(0, self.finish(self.bed.launch(trace=trace)))
                runs = self.assert_runs(APP, 1)
                self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"), runs[0]["cmdline"])
                self.assertEqual([], self.bed.runs("E:\\setup.exe"), "no installer")
                lines = self.bed.debugger_lines(trace)
                self.assertEqual(1, len([entry for entry in lines if line in entry]), lines)

    def test_an_upgrade_that_does_not_happen_starts_the_old_application_without_a_box(self):
        cases = [
            # name, the installer's settings (None: no installer on the drive), the launcher
            ("installer_fails", {"exit": 1}, "E:\\start.exe"),
            ("installer_missing_before_vista", None, "xp"),
        ]
        for name, installer, exe in cases:
            with self.subTest(name):
                self.setUp()
                exe = self.xp_launcher() if exe == "xp" else exe
                self.upgrade_config()
                self.bed.standin(APP, build="standin-v1.exe")
                self.bed.set_app_path(APP)
                if installer is not None:
                    self.bed.standin("E:\\setup.exe", **installer)
                trace = self.bed.root / "trace.txt"
                launcher = self.bed.launch(exe, trace=trace)
                self.assertEqual(0, self.finish(launcher, 120))
                runs = self.assert_runs(APP, 1)
                self.assertEqual("1.0.0.0", runs[0].get("version"), "the installed application, as it is")
                self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"), runs[0]["cmdline"])
                self.assert_no_box()
                self.assertIn("start.exe: the upgrade did not happen: the installed application is still version "
                              "1.0.0.0, the drive's AppVersion is 2.0.0.0: it is started as it is",
                              self.bed.debugger_lines(trace))

    def test_an_upgrade_that_leaves_it_older_is_tried_once_and_the_next_start_says_since_when(self):
        # The drive's installer is of an older release than AppVersion says: 1.0 becomes 3.0 under 4.0.
        self.upgrade_config("4.0")
        self.bed.standin(APP, build="standin-v1.exe")
        self.bed.set_app_path(APP)
        self.bed.standin("E:\\tolva-3.exe", build="standin-v3.exe")
        self.bed.standin("E:\\setup.exe", install="E:\\tolva-3.exe>" + APP, store=APP)
        place = "HKCU\\Software\\Vexmor\\Plurivo Tolva\\2.0 UpgradeLeftOlder"
        not_again = "it is not tried again until the drive's AppVersion or the installed version changes"
        self.assertEqual(0, self.finish(self.bed.launch(), 120))
        first = self.bed.logs()[-1]
        lines = self.bed.log_lines(first)
        self.assertIn("start.exe: the upgrade did not happen: the installer left version 3.0.0.0 where version 1.0.0.0 "
                      "was, the drive's AppVersion is 4.0.0.0: it is started as it is", lines)
        self.assertIn("start.exe: the installer ended with exit code 0 and left version 3.0.0.0, older than the drive's "
                      f"AppVersion 4.0.0.0: {not_again} ({place})", lines)
        self.assertEqual(0, self.finish(self.bed.launch(), 60))
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")), "tried once")
        self.assertEqual(["3.0.0.0", "3.0.0.0"], [run.get("version") for run in self.assert_runs(APP, 2)])
        lines = self.bed.log_lines(self.bed.logs()[-1])
        day = f"{first.name[6:10]}-{first.name[10:12]}-{first.name[12:14]}"  # start-YYYYMMDD-...
        told = [line for line in lines if "upgrade" in line]
        self.assertEqual([f"start.exe: the upgrade to 4.0.0.0 left version 3.0.0.0 on {day} ({place}): {not_again}: "
                          "the installed application is started",
                          "start.exe: the run ends: the upgrade is not tried again, the application was started; "
                          "exit code 0"], told, "one line, without the decision's")

    def test_both_recipes_upgrade_version_1_to_2_in_place(self):
        msi_app = "C:\\Program Files\\Vexmor\\Plurivo Tolva\\tolva.exe"
        uninstall = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
        cases = [
            # name, the drive's installer, CmdName, CmdParam, the installed application
            ("windows_installer_major_upgrade", BUILD / "tests" / "recipe-2" / "setup.msi", "setup.msi", "/qn", msi_app),
            ("nsis_over_the_old_files", BUILD / "tests" / "nsis-recipe-2.exe", "setup.exe", "/S", APP),
        ]
        for name, installer, cmd_name, cmd_param, app in cases:
            with self.subTest(name):
                self.setUp()
                if app == msi_app:
                    # Release 1.0 of the same recipe, installed as a user would have.
                    self.bed.wine("msiexec", "/i", self.bed.windows_path(BUILD / "tests" / "recipe-1" / "setup.msi"),
                                  "/qn", timeout=240)
                    self.assertEqual(msi_app, self.bed.app_path(), "version 1.0 installed")
                else:
                    self.bed.standin(APP, build="standin-v1.exe")
                    self.bed.set_app_path(APP)
                shutil.copy(installer, self.drive / cmd_name)
                self.write_config(f"[Device]\r\nForce=0\r\nAppName={CAPTION}\r\nCmdName={cmd_name}\r\n"
                                  f"CmdParam={cmd_param}\r\nAppVersion=2.0\r\n" + INSTALL_ERROR)
                trace = self.bed.root / "trace.txt"
                self.assertEqual(0, self.finish(self.bed.launch(trace=trace), 240))
                runs = self.assert_runs(app, 1)
                self.assertEqual("2.0.0.0", runs[0].get("version"), "version 2.0 is started")
                self.assertIn("start.exe: upgraded: the installed application is now version 2.0.0.0",
                              self.bed.debugger_lines(trace))
                self.assert_no_box(500)
                if app == msi_app:
                    products = self.bed.wine("reg", "query", uninstall, "/s").stdout
                    self.assertEqual(1, products.count("Vexmor Plurivo Tolva"), "version 1.0 was removed")


if __name__ == "__main__":
    unittest.main()
