"""The run's frame as a user meets it: single instance, device gate, error box, exit code."""
import subprocess
import time
import unittest

from bed import BedTest

CONFIG = ("[Device]\r\nAppName=Vexmor Plurivo Tolva\r\nForce=1\r\nCmdName=setup.exe\r\n"
          "[DeviceError]\r\nde=Die Kamera ist nicht angeschlossen. Schlie\u00dfen Sie die Kamera an.\r\n"
          "ja=\u30ab\u30e1\u30e9\u304c\u63a5\u7d9a\u3055\u308c\u3066\u3044\u307e\u305b\u3093\u3002\r\n"
          "Default=The camera is not connected.\r\n")


class DeviceGate(BedTest):
    def setUp(self):
        super().setUp()
        self.installer = self.bed.standin("E:\\setup.exe", store="C:\\App\\app.exe")
        self.app = self.bed.standin("C:\\App\\app.exe")

    def assert_nothing_started(self):
        self.assertEqual([], self.bed.runs("E:\\setup.exe"))
        self.assert_runs("C:\\App\\app.exe", 0)

    def test_missing_camera_shows_the_error_in_the_interface_language(self):
        self.write_config(CONFIG)
        cases = [("de_DE.UTF-8", "Die Kamera ist nicht angeschlossen. Schlie\u00dfen Sie die Kamera an."),
                 ("ja_JP.UTF-8", "\u30ab\u30e1\u30e9\u304c\u63a5\u7d9a\u3055\u308c\u3066\u3044\u307e\u305b\u3093\u3002"),
                 ("pt_BR.UTF-8", "The camera is not connected."),  # no "br" key: the Default text
                 ("en_US.UTF-8", "The camera is not connected.")]
        for locale, text in cases:
            with self.subTest(locale=locale):
                launcher = self.bed.launch(lc_all=locale)
                box = self.bed.probe("msgbox", 30000)
                self.assertEqual(0, box["_rc"], "no message box appeared")
                self.assertEqual(text, box["text"])
                self.assertEqual("Vexmor Plurivo Tolva", box["caption"])
                self.assertEqual("1", box["ok_button"])
                self.assertEqual("0", box["cancel_button"])
                self.assertEqual(0, self.finish(launcher))
        self.assert_nothing_started()

    def test_missing_texts_show_empty(self):
        self.write_config("[Device]\r\nForce=1\r\n")
        launcher = self.bed.launch(lc_all="de_DE.UTF-8")
        box = self.bed.probe("msgbox", 30000)
        self.assertEqual(0, box["_rc"])
        self.assertEqual("", box["text"])
        self.assertEqual("", box["caption"])
        self.assertEqual(0, self.finish(launcher))

    def test_no_configuration_file_still_checks_for_the_default_camera(self):
        launcher = self.bed.launch()
        box = self.bed.probe("msgbox", 30000)
        self.assertEqual(0, box["_rc"])
        self.assertEqual(("", ""), (box["text"], box["caption"]))
        self.assertEqual(0, self.finish(launcher))
        self.assert_nothing_started()

    def test_camera_present_or_check_off_passes_the_gate(self):
        self.bed.set_app_path("C:\\App\\app.exe")
        for name, config, disk in [("check_off", CONFIG.replace("Force=1", "Force=0"), None),
                                   ("camera_attached", CONFIG, "USB\\VID_0D64&PID_5566\\CAM0001")]:
            with self.subTest(name):
                if disk:
                    self.bed.add_disk(disk)
                    self.addCleanup(self.bed.remove_disk, disk)
                self.write_config(config)
                before = len(self.bed.runs("C:\\App\\app.exe"))
                launcher = self.bed.launch(lc_all="de_DE.UTF-8")
                self.assertEqual(0, self.finish(launcher))
                self.assert_runs("C:\\App\\app.exe", before + 1)
                self.assertEqual(0, self.bed.probe("nobox", 300)["_rc"], "no box may be shown")

    def test_another_camera_is_not_enough(self):
        self.bed.add_disk("USB\\VID_046D&PID_0825\\OTHER01")
        self.addCleanup(self.bed.remove_disk, "USB\\VID_046D&PID_0825\\OTHER01")
        self.write_config(CONFIG)
        launcher = self.bed.launch()
        self.assertEqual(0, self.bed.probe("msgbox", 30000)["_rc"])
        self.assertEqual(0, self.finish(launcher))
        self.assert_nothing_started()

    def test_camera_whose_storage_shows_only_as_a_cd_rom(self):
        # Such a camera's drive gets AutoPlay on every Windows: the launcher must find it too.
        self.bed.set_app_path("C:\\App\\app.exe")
        for pid, found in [("5566", True), ("5567", False)]:
            with self.subTest(pid=pid):
                disk = "USB\\VID_0D64&PID_%s\\CDCAM01" % pid
                self.bed.add_disk(disk, "cdrom")
                self.addCleanup(self.bed.remove_disk, disk, "cdrom")
                self.write_config(CONFIG)
                before = len(self.bed.runs("C:\\App\\app.exe"))
                launcher = self.bed.launch()
                if found:
                    self.assertEqual(0, self.finish(launcher))
                    self.assert_runs("C:\\App\\app.exe", before + 1)
                    self.assertEqual(0, self.bed.probe("nobox", 300)["_rc"], "no box may be shown")
                else:
                    box = self.bed.probe("msgbox", 30000)
                    self.assertEqual(0, box["_rc"], "the camera's error box")
                    self.assertEqual("The camera is not connected.", box["text"])
                    self.assertEqual(0, self.finish(launcher))
                    self.assert_runs("C:\\App\\app.exe", before)
                self.bed.remove_disk(disk, "cdrom")

    def test_without_its_system_dll_the_device_query_fails_as_it_would(self):
        # The disk query's functions cannot be bound: no disk is found, so the camera is
        # missing, and the launcher says so rather than ending without a word.
        self.write_config(CONFIG)
        env = dict(self.bed.env, WINEDLLOVERRIDES="mscoree,mshtml=;setupapi=d", WINEDEBUG="-all,warn+seh")
        launcher = subprocess.Popen(["wine", "E:\\start.exe"], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        box = self.bed.probe("msgbox", 30000)
        self.assertEqual(0, box["_rc"], "the camera's error box")
        self.assertEqual("The camera is not connected.", box["text"])
        _, debug = launcher.communicate(timeout=60)
        self.assertEqual(0, launcher.returncode)
        self.assertIn("start.exe cannot bind SetupDiGetClassDevsW from setupapi.dll in the system folder", debug)
        self.assert_nothing_started()

    def test_second_start_ends_at_once_silently(self):
        self.write_config(CONFIG)
        first = self.bed.launch(lc_all="de_DE.UTF-8")
        box = self.bed.probe("msgbox", 30000, "keep")
        self.assertEqual(0, box["_rc"])
        # With the file gone, a second launcher that ran the gate would show an empty box.
        (self.drive / "TolvaDevice.Inf").unlink()
        started = time.time()
        second = self.bed.launch()
        self.assertEqual(0, self.finish(second, timeout=30))
        self.assertLess(time.time() - started, 15)
        self.assertIsNone(first.poll(), "the first launcher still waits at its box")
        answered = self.bed.probe("msgbox", 5000)
        self.assertEqual(box["pid"], answered["pid"], "only the first launcher's box exists")
        self.assertEqual(0, self.finish(first))
        self.assert_nothing_started()


if __name__ == "__main__":
    unittest.main()
