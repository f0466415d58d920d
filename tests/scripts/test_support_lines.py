"""The guides cannot drift from the launcher: every line that the end-to-end runs write has its
row in docs/support.md's table of lines (tests/e2e/bed.py holds each run's log against it before
it clears the logs), and every key of [Device] in src/config/ConfigKeys.h has its row in
docs/making-a-drive.md's table of keys. Here: the keys, the guide's own logs, and that the
check names what has no row."""
import re
import unittest

import support_lines

TABLE = """| Line | What it tells |
|---|---|
| `start.exe: the installer ended with exit code N` | its code |
| `start.exe: the installer was started; its exit code is not known` | no code |
| a device identifier alone, such as `USB\\VID_VENDOR&PID_PRODUCT\\INSTANCE` | a device |
| `ANYTHING` | a row of a placeholder alone stands for no line |

| Key | Default | Meaning |
|---|---|---|
| `Force` | `1` | the check |
"""


class SupportLines(unittest.TestCase):
    def test_the_guides_own_logs_have_their_rows(self):
        # The logs that the guide shows as real runs' logs: a row renamed or dropped shows here.
        text = support_lines.SUPPORT.read_text(encoding="utf-8")
        lines = [line[13:] for block in re.findall(r"```\n(.*?)```", text, re.S) for line in block.splitlines()
                 if re.match(r"\d\d:\d\d:\d\d\.\d\d\d ", line)]
        self.assertGreater(len(lines), 50)
        self.assertEqual([], support_lines.undocumented(lines))

    def test_a_line_without_its_row_is_named_with_where_it_was_written(self):
        patterns = support_lines.line_patterns(TABLE)
        lines = ["start.exe: the installer ended with exit code 1603",
                 "start.exe: the installer was started; its exit code is not known",
                 "USB\\VID_0D64&PID_5566\\CAM0001",
                 "start.exe: the installer ended without its code",
                 "start.exe: a new line",
                 "start.exe: a new line",
                 "PCIIDE\\IDECHANNEL\\0"]
        with self.assertRaises(AssertionError) as failure:
            support_lines.assert_documented(lines, "start-20260101-120000-42.log", patterns)
        self.assertEqual("start-20260101-120000-42.log: lines without a row in docs/support.md's table of lines:\n"
                         "  start.exe: the installer ended without its code\n"
                         "  start.exe: a new line\n"
                         "  PCIIDE\\IDECHANNEL\\0", str(failure.exception))

    def test_every_key_has_its_row_in_the_drive_guide(self):
        keys = support_lines.config_keys()
        self.assertIn("AppVersion", keys)
        self.assertEqual([], support_lines.undocumented_keys())
        self.assertEqual(["Log"], support_lines.undocumented_keys(["Force", "Log"], TABLE))


if __name__ == "__main__":
    unittest.main()
