"""The launcher's log of each run: what it says for each outcome, how many are kept, and that
a log that is off or cannot be written changes nothing of the run."""
import unittest

from bed import BedTest

APP = "C:\\App\\app.exe"
CAPTION = "Vexmor Plurivo Tolva"
TEXTS = ("[DeviceError]\r\nDefault=The camera is not connected.\r\n"
         "[InstallError]\r\nDefault=The software could not be installed.\r\n")
REGISTRY = "start.exe: HKLM\\Software\\Vexmor\\Plurivo Tolva\\2.0 AppName (32-bit view)"


def config(force="0", extra=""):
    return (f"[Device]\r\nForce={force}\r\nAppName={CAPTION}\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n{extra}"
            + TEXTS)


class RunLog(BedTest):
    def run_launcher(self, box=None):
        """One run to its end; a box that it shows is answered (and its text returned)."""
        launcher = self.bed.launch()
        text = None
        if box:
            found = self.bed.probe("msgbox", 30000)
            self.assertEqual(0, found["_rc"], "no box")
            text = found["text"]
        self.assertEqual(0, self.finish(launcher, 120))
        return text

    def only_log(self):
        logs = self.bed.logs()
        self.assertEqual(1, len(logs), [log.name for log in logs])
        return self.bed.log_lines(logs[0])

    def test_each_outcome_has_its_decisions_and_its_last_line(self):
        cases = [
            # name, configuration, the registry's value before, the installer's settings, a box,
            # lines in the log in their order, the last line
            ("installed_and_started", config(), APP, None, None,
             [f'{REGISTRY} is REG_SZ "{APP}": installed',
              f'start.exe: the application was started through the shell: "{APP}" /DEVICE:E:\\'],
             "start.exe: the run ends: the application was started; exit code 0"),
            ("installed_then_started", config(), None, {"store": APP}, None,
             [f"{REGISTRY} is missing: the software is not installed",
              'start.exe: the installer\'s command: "E:\\setup.exe" /S',
              "start.exe: the installer is started through the shell",
              "start.exe: the installer and the processes it starts are followed to their end",
              "start.exe: the wait for the installation ended after ",
              "start.exe: the installer ended with exit code 0",
              f'{REGISTRY} is REG_SZ "{APP}": installed',
              f'start.exe: the application was started through the shell: "{APP}" /DEVICE:E:\\'],
             "start.exe: the run ends: the installer installed the software, the application was started; "
             "exit code 0"),
            ("camera_not_connected", config(force="1"), APP, None, "The camera is not connected.",
             ["start.exe: configuration Force=1",
              "start.exe: none of the ",
              "__GetCurrentLanguage = ENU",
              'start.exe: the box of [DeviceError] for the language EN, caption "Vexmor Plurivo Tolva", '
              'text "The camera is not connected."'],
             "start.exe: the run ends: the camera is not connected; exit code 0"),
            ("installation_failed", config(), None, {"exit": 1}, "The software could not be installed.",
             ["start.exe: the installer ended with exit code 1",
              f"{REGISTRY} is missing: the software is not installed",
              'start.exe: the box of [InstallError] for the language EN, caption "Vexmor Plurivo Tolva", '
              'text "The software could not be installed."'],
             "start.exe: the run ends: the installer ran, the software is still not installed; exit code 0"),
        ]
        for name, text, stored, installer, box, decisions, last in cases:
            with self.subTest(name):
                self.setUp()
                self.write_config(text)
                self.bed.standin(APP)
                if stored:
                    self.bed.set_app_path(stored)
                if installer is not None:
                    self.bed.standin("E:\\setup.exe", **installer)
                self.assertEqual(box, self.run_launcher(box))
                lines = self.only_log()
                # The header first, then the decisions in the order they were taken.
                self.assertTrue(lines[0].startswith("start.exe: version 1.0.0.0, E:\\start.exe"), lines[0])
                self.assertIn("start.exe: drive E:\\, a fixed disk", lines)
                self.assertIn("start.exe: configuration E:\\TolvaDevice.Inf", lines)
                self.assertIn("start.exe: configuration Log=1 (default)", lines)
                at = 0
                for decision in decisions:
                    found = [i for i, line in enumerate(lines) if i >= at and line.startswith(decision)]
                    self.assertTrue(found, f"{decision!r} after line {at} in:\n" + "\n".join(lines))
                    at = found[0] + 1
                self.assertEqual(last, lines[-1])

    def test_a_configuration_too_large_is_read_as_missing(self):
        # One byte over the bound: its keys (Force=0 among them) do not count.
        text = config().encode("utf-16")
        self.write_config(text + b" " * (1024 * 1024 + 1 - len(text)))
        self.bed.set_app_path(APP)
        launcher = self.bed.launch()
        found = self.bed.probe("msgbox", 30000)
        self.assertEqual(0, found["_rc"], "no box")
        self.assertEqual("", found["text"])
        self.assertEqual(0, self.finish(launcher, 120))
        lines = self.only_log()
        self.assertIn("start.exe: configuration E:\\TolvaDevice.Inf is larger than 1048576 bytes and not read: every "
                      "key has its default", lines)
        self.assertIn("start.exe: configuration Force=1 (default)", lines)
        self.assertIn("start.exe: configuration CmdName= (default)", lines)
        self.assertEqual("start.exe: the run ends: the camera is not connected; exit code 0", lines[-1])

    def test_a_second_copy_writes_no_log(self):
        self.write_config(config())
        self.bed.standin("E:\\setup.exe", store=APP, hold=self.bed.hold_path())
        self.bed.standin(APP)
        first = self.bed.launch()
        self.assertEqual(0, self.bed.probe("splash", 30000)["_rc"])
        for _ in range(3):
            self.assertEqual(0, self.finish(self.bed.launch(), 30), "a second start ends silently")
        self.bed.release_file().touch()
        self.assertEqual(0, self.finish(first))
        self.assertEqual("start.exe: the run ends: the installer installed the software, the application was started; "
                         "exit code 0", self.only_log()[-1])

    def test_the_newest_ten_logs_are_kept(self):
        self.write_config(config())
        self.bed.standin(APP)
        self.bed.set_app_path(APP)
        names = []
        for run in range(11):
            self.run_launcher()
            names.append([log.name for log in self.bed.logs()][-1])
            self.assertEqual(min(run + 1, 10), len(self.bed.logs()), f"after run {run + 1}")
        self.assertEqual(names[1:], [log.name for log in self.bed.logs()], "the oldest went, and only it")
        self.assert_runs(APP, 11)

    def test_a_log_that_is_off_or_cannot_be_made_changes_nothing(self):
        cases = [("log_off", config(extra="Log=0\r\n"), False), ("logs_folder_is_a_file", config(), True)]
        for name, text, taken in cases:
            with self.subTest(name):
                self.setUp()
                self.write_config(text)
                self.bed.standin(APP)
                self.bed.standin("E:\\setup.exe", store=APP)
                if taken:
                    self.bed.logs_folder().parent.mkdir(parents=True, exist_ok=True)
                    self.bed.logs_folder().write_text("not a folder")
                self.run_launcher()
                self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")), "installed")
                self.assert_runs(APP, 1)
                if taken:
                    self.assertEqual("not a folder", self.bed.logs_folder().read_text())
                else:
                    self.assertEqual([], self.bed.logs())


if __name__ == "__main__":
    unittest.main()
