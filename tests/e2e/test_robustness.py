"""Bad conditions: every run ends with exit code 0, hangs nowhere and starts only what it may."""
import time
import unittest

from bed import BedTest, WineBed

CAMERA = "USB\\VID_0D64&PID_5566\\CAM0001"
APP = "C:\\App\\app.exe"
SETUP = "E:\\setup.exe"
BED = None


def setUpModule():
    # One bed for the module's classes, which change nothing of it but what each case's start
    # cleans: a bed's Wine takes half a minute of the processor to start where it is emulated.
    global BED
    BED = WineBed("Robustness")
    BED.add_disk(CAMERA)


def tearDownModule():
    BED.close()


class RobustnessTest(BedTest):
    @classmethod
    def setUpClass(cls):
        cls.bed = BED

    @classmethod
    def tearDownClass(cls):
        pass

    def run_answering(self, *args, timeout=120):
        """Runs one launcher to its end, answering every message box on the way; returns the boxes."""
        launcher = self.bed.launch(*args)
        boxes = []
        end = time.time() + timeout
        while launcher.poll() is None:
            self.assertLess(time.time(), end, "the launcher hangs")
            box = self.bed.probe("msgbox", 500)
            if box["_rc"] == 0:
                boxes.append(box)
        self.assertEqual(0, launcher.returncode)
        return boxes


class BadConfigurationFiles(RobustnessTest):
    def test_unreadable_files_fall_back_to_the_defaults(self):
        self.bed.set_app_path(APP)
        self.bed.standin(APP)
        garbage = bytes((i * 7919) % 256 for i in range(65536))
        huge = ("[Device]\r\n" + "".join(f"Key{i}={'v' * 100}\r\n" for i in range(10000))).encode()
        cases = {
            "missing": None,
            "empty": b"",
            "binary": garbage,
            "one_megabyte": huge,
            "utf8_non_ascii": "[Device]\r\nAppName=K\u00e4mera \u30ab\u30e1\u30e9\r\n[DeviceError]\r\nde=\u00dc\r\n".encode(),
            "keys_without_values": b"[Device]\r\nForce\r\nPID\r\nVID\r\nCmdName\r\n=\r\n[DeviceError]\r\nen\r\n",
            "values_of_any_length": ("[Device]\r\nAppName=" + "a" * 70000 + "\r\nPID=" + "5" * 5000 + "\r\n").encode(),
        }
        for name, data in cases.items():
            with self.subTest(name):
                config = self.drive / "TolvaDevice.Inf"
                if config.exists():
                    config.unlink()
                if data is not None:
                    self.write_config(data)
                before = len(self.bed.runs(APP))
                boxes = self.run_answering()
                expect_box = name == "values_of_any_length"  # a 5000-digit PID is not our camera
                self.assertEqual(1 if expect_box else 0, len(boxes), boxes)
                self.assert_runs(APP, before + (0 if expect_box else 1))


class BadInstallers(RobustnessTest):
    def test_installer_problems_end_the_run(self):
        cases = [
            ("empty_name", "", {}),
            ("a_folder", "Driver", {}),
            ("missing_file", "nothere.exe", None),
            ("crashes", "setup.exe", {"crash": "1"}),
            ("fails", "setup.exe", {"exit": "3"}),
        ]
        for name, cmd_name, settings in cases:
            with self.subTest(name):
                self.setUp()
                (self.drive / "Driver").mkdir()
                self.write_config(f"[Device]\r\nCmdName={cmd_name}\r\n")
                self.bed.standin(APP)
                if settings is not None:
                    self.bed.standin(SETUP, **settings)
                boxes = self.run_answering()
                # Only a missing file gets as far as the shell, which says so itself.
                self.assertEqual(1 if name == "missing_file" else 0, len(boxes), boxes)
                self.assert_runs(APP, 0)


class BadRegistryValues(RobustnessTest):
    def test_wrong_values_count_as_not_installed(self):
        path = APP.encode("utf-16-le")
        cases = {
            # Read expanded, it no longer fits the path's limit.
            "expand_string_past_the_limit": (2, ("%SystemRoot%\\" + "x" * 250).encode("utf-16-le") + b"\0\0"),
            "binary": (3, path),
            "dword": (4, b"\1\0\0\0"),
            "empty_string": (1, b"\0\0"),
            "too_long": (1, ("C:\\" + "x" * 300).encode("utf-16-le") + b"\0\0"),
        }
        for name, (kind, data) in cases.items():
            with self.subTest(name):
                self.setUp()
                self.write_config("[Device]\r\nCmdName=setup.exe\r\n")
                self.bed.standin(SETUP)  # stores nothing
                self.bed.standin(APP)
                self.bed.set_app_value_raw(kind, data)
                self.assertEqual([], self.run_answering())
                self.assertEqual(1, len(self.bed.runs(SETUP)), "not installed: the installer runs")
                self.assert_runs(APP, 0)

    def test_a_missing_application_is_installed_again_without_the_shells_box(self):
        self.write_config("[Device]\r\nCmdName=setup.exe\r\n")
        self.bed.set_app_path("C:\\App\\gone.exe")
        self.bed.standin(SETUP)  # stores nothing
        self.assertEqual([], self.run_answering(), "the launcher does not ask the shell to start a missing file")
        self.assertEqual(1, len(self.bed.runs(SETUP)))


class ManyLaunchers(RobustnessTest):
    def test_exactly_one_of_many_does_the_work(self):
        for count in (2, 10):
            with self.subTest(count=count):
                self.setUp()
                self.write_config("[Device]\r\nCmdName=setup.exe\r\n")
                self.bed.standin(SETUP, store=APP, hold=self.bed.hold_path())
                self.bed.standin(APP)
                launchers = [self.bed.launch() for _ in range(count)]
                self.assertTrue(self.bed.wait_until(lambda: self.bed.runs(SETUP), 60))
                # All but the one that runs the installer end by themselves.
                self.assertTrue(self.bed.wait_until(
                    lambda: sum(p.poll() is None for p in launchers) == 1, 60))
                self.bed.release_file().touch()
                for launcher in launchers:
                    self.assertEqual(0, self.finish(launcher))
                self.assertEqual(1, len(self.bed.runs(SETUP)))
                self.assert_runs(APP, 1)


class SplashClosedEarly(RobustnessTest):
    def test_closing_the_splash_at_any_stage(self):
        for stage in ("at_once", "during_installation", "repeatedly"):
            with self.subTest(stage):
                self.setUp()
                self.write_config("[Device]\r\nCmdName=setup.exe\r\n")
                self.bed.standin(SETUP, store=APP, hold=self.bed.hold_path(), sleep="300")
                self.bed.standin(APP)
                launcher = self.bed.launch()
                self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"])
                if stage != "at_once":
                    self.assertTrue(self.bed.wait_until(lambda: self.bed.runs(SETUP), 30))
                self.bed.probe("remove")
                if stage == "repeatedly":
                    for _ in range(5):
                        self.bed.probe("remove")
                self.assertEqual(0, self.bed.probe("gone", 3000)["_rc"])
                self.bed.release_file().touch()
                self.assertEqual(0, self.finish(launcher))
                self.assert_runs(APP, 1)


if __name__ == "__main__":
    unittest.main()
