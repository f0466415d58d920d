"""The whole run: launch at once, or install behind the splash and then launch."""
import shutil
import unittest

from bed import ARTIFACTS, BUILD, BedTest
from bmp2png import bmp_to_png

WS_POPUP, WS_CAPTION, WS_BORDER, WS_THICKFRAME = 0x80000000, 0x00C00000, 0x00800000, 0x00040000
WS_EX_TOPMOST = 0x8
CONFIG = "[Device]\r\nForce=0\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n"


class WholeRun(BedTest):
    def setUp(self):
        super().setUp()
        self.write_config(CONFIG)
        self.app = self.bed.standin("C:\\App\\app.exe")

    def test_installed_application_starts_at_once_without_a_window(self):
        self.bed.set_app_path("C:\\App\\app.exe")
        self.bed.standin("E:\\setup.exe")
        launcher = self.bed.launch()
        self.assertEqual(0, self.finish(launcher, 30))
        self.assertEqual(1, self.bed.probe("splash", 300)["_rc"], "no splash on the direct way")
        runs = self.assert_runs("C:\\App\\app.exe", 1)
        self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"))
        self.assertEqual([], self.bed.runs("E:\\setup.exe"))

    def test_signed_launcher_still_runs(self):
        shutil.copy(BUILD / "tests" / "signed" / "start.exe", self.drive / "start.exe")
        self.bed.set_app_path("C:\\App\\app.exe")
        self.assertEqual(0, self.finish(self.bed.launch(), 30))
        runs = self.assert_runs("C:\\App\\app.exe", 1)
        self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"))

    def test_installation_behind_the_splash(self):
        self.bed.standin("E:\\setup.exe", store="C:\\App\\app.exe", hold=self.bed.hold_path())
        launcher = self.bed.launch()
        splash = self.bed.probe("splash", 30000)
        self.assertEqual(0, splash["_rc"], "no splash")
        self.assertEqual("Vexmor Plurivo Tolva", splash["title"])
        style, exstyle = int(splash["style"]), int(splash["exstyle"])
        self.assertTrue(style & WS_POPUP)
        self.assertFalse(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME))
        self.assertTrue(exstyle & WS_EX_TOPMOST)
        self.assertEqual((546, 362), (int(splash["width"]), int(splash["height"])))
        self.assertEqual((546, 362), (int(splash["client_width"]), int(splash["client_height"])))
        # Centred on a 1920 x 1080 work area.
        self.assertEqual((687, 359), (int(splash["left"]), int(splash["top"])))

        strip = self.bed.probe("strip")
        self.assertEqual("1", strip["moved"], "the block moves")
        self.assertGreater(int(strip["strip_pixels"]), int(strip["all_pixels"]) // 2, "strip colour RGB(212,220,215)")

        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = self.bed.root / "splash.bmp"
        self.assertEqual(0, self.bed.probe("shot", self.bed.windows_path(shot))["_rc"])
        bmp_to_png(shot, ARTIFACTS / "splash.png")

        self.assertEqual([], self.bed.runs("C:\\App\\app.exe"), "the application waits for the installer")
        self.bed.release_file().touch()
        self.assertEqual(0, self.finish(launcher))
        self.assertEqual(1, self.bed.probe("splash", 300)["_rc"], "the splash is gone")
        self.assertEqual("0", self.bed.runs("E:\\setup.exe")[0]["show"])
        runs = self.assert_runs("C:\\App\\app.exe", 1)
        self.assertTrue(runs[0]["cmdline"].endswith("  /DEVICE:E:\\"))

    def test_installer_that_stores_nothing_starts_no_application(self):
        self.bed.standin("E:\\setup.exe")
        launcher = self.bed.launch()
        self.assertEqual(0, self.finish(launcher))
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")))
        self.assert_runs("C:\\App\\app.exe", 0)

    def test_device_removal_closes_the_splash_but_the_work_goes_on(self):
        self.bed.standin("E:\\setup.exe", store="C:\\App\\app.exe", hold=self.bed.hold_path())
        launcher = self.bed.launch()
        self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"])
        self.assertEqual("0", self.bed.probe("remove")["result"])
        self.assertEqual(0, self.bed.probe("gone", 2000)["_rc"], "the splash closes at once")
        self.assertIsNone(launcher.poll(), "the launcher stays while the installer runs")

        second = self.bed.launch()
        self.assertEqual(0, self.finish(second, 30), "a second start ends silently")
        self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")), "no second installer")

        self.bed.release_file().touch()
        self.assertEqual(0, self.finish(launcher))
        self.assert_runs("C:\\App\\app.exe", 1)

    def test_minimised_start_shows_the_splash_minimised(self):
        self.bed.standin("E:\\setup.exe", store="C:\\App\\app.exe", hold=self.bed.hold_path())
        launcher = self.bed.launch("/min", "/wait", "E:\\start.exe", program="start")
        splash = self.bed.probe("splash", 30000)
        self.bed.release_file().touch()
        self.assertEqual(0, self.finish(launcher))
        self.assertEqual("1", splash.get("iconic"))
        self.assert_runs("C:\\App\\app.exe", 1)


class SplashGeometry(BedTest):
    """The splash centred on screens of several sizes (without a taskbar the work area is the screen)."""
    screen = "1920x1040"

    def test_centred_on_the_work_area(self):
        cases = [("1920x1040", (687, 339)), ("1365x738", (409, 188)), ("500x800", (0, 219))]
        for screen, origin in cases:
            with self.subTest(screen):
                self.bed.start_screen(screen)
                self.setUp()
                self.write_config(CONFIG)
                self.bed.standin("E:\\setup.exe", hold=self.bed.hold_path())
                launcher = self.bed.launch()
                splash = self.bed.probe("splash", 30000)
                self.bed.release_file().touch()
                self.assertEqual(0, self.finish(launcher))
                self.assertEqual(0, splash["_rc"])
                w, h = screen.split("x")
                self.assertEqual(("0", "0", w, h), (splash["work_left"], splash["work_top"],
                                                    splash["work_right"], splash["work_bottom"]))
                self.assertEqual(origin, (int(splash["left"]), int(splash["top"])))


if __name__ == "__main__":
    unittest.main()
