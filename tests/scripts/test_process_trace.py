"""scripts/internal/process_trace.py: what the traced program started, with which command line, and
its debugger output, out of a Wine debug log that its children write to as well."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "internal"))
import process_trace  # noqa: E402

LOG = r'''0024:0028:trace:process:NtQueryInformationProcess (0xffffffff,0x00000025,0x21fa70,0x00000040,(nil))
0024:0028:warn:seh:dispatch_exception "USB\\VID_0D64&PID_5566\\DEMO0001"
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"E:\\setup.exe\" /S"
0024:0030:trace:process:NtCreateUserProcess L"\\??\\E:\\setup.exe" pid 0034 tid 0038 handles 0x60/0x64
0024:0030:trace:process:CreateProcessInternalW started process pid 0034 tid 0038
0034:0038:trace:process:CreateProcessInternalW app (null) cmdline L"\"C:\\windows\\system32\\helper.exe\""
0034:0038:trace:process:CreateProcessInternalW started process pid 0040 tid 0044
0034:0038:warn:seh:dispatch_exception "the installer's own line\n"
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"E:\\gone.exe\""
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"C:\\Programme\\Kamera f\00fcr Alle\\app.exe\"  /DEVICE:E:\\"
0024:0030:trace:process:CreateProcessInternalW started process pid 0048 tid 004c
0024:0028:warn:seh:dispatch_exception "__GetCurrentLanguage = DEU \n"
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"E:\\setup.msi\" /passive"
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"C:\\windows\\system32\\msiexec.exe /i \"E:\\setup.msi\" /passive"
0024:0030:trace:process:CreateProcessInternalW started process pid 0050 tid 0054
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"E:\\Tools\\manual.pdf"
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"C:\\reader.exe \"E:\\Tools\\manual.pdf\""
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"E:\\other.exe\""
0024:0030:trace:process:CreateProcessInternalW started process pid 0058 tid 005c
0024:0030:trace:process:CreateProcessInternalW app (null) cmdline L"\"C:\\a very long path"...
'''


class ProcessTrace(unittest.TestCase):
    def test_the_first_process_only_each_request_with_its_outcome(self):
        self.assertEqual([("debug", "USB\\VID_0D64&PID_5566\\DEMO0001"),
                          ("started", '"E:\\setup.exe" /S'),
                          ("failed", '"E:\\gone.exe"'),
                          ("started", '"C:\\Programme\\Kamera f\u00fcr Alle\\app.exe"  /DEVICE:E:\\'),
                          ("debug", "__GetCurrentLanguage = DEU "),
                          # Windows made msiexec of the package, with the parameters given.
                          ("opened", '"E:\\setup.msi" /passive', 'C:\\windows\\system32\\msiexec.exe /i "E:\\setup.msi" /passive'),
                          # Its program did not start either; the next request is one of its own.
                          ("unopened", "E:\\Tools\\manual.pdf", 'C:\\reader.exe "E:\\Tools\\manual.pdf"'),
                          ("started", '"E:\\other.exe"'),
                          ("failed", '"C:\\a very long path...')],
                         process_trace.events(LOG.splitlines()))

    def test_escapes(self):
        for escaped, text in [(r"E:\\0001", "E:\\0001"), (r"\"q\"", '"q"'), (r"\x41\t", "A\t"), (r"\4e2d", "\u4e2d")]:
            with self.subTest(escaped):
                self.assertEqual(text, process_trace.unescape(escaped))


if __name__ == "__main__":
    unittest.main()
