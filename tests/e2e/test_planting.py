"""DLLs planted on the camera drive under the names of system DLLs never run inside the launcher."""
import re
import shutil
import subprocess
import unittest

from bed import APP_KEY, BUILD, BedTest

CONFIG = "[Device]\r\nForce=1\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n"
CAMERA = "USB\\VID_0D64&PID_5566\\CAM0001"
APP = "C:\\App\\app.exe"
# Names that DLL planting beside programs on removable media and in download folders has used,
# besides every DLL that Wine's loader trace shows in the launcher's own process.
USUAL_NAMES = [
    "version.dll", "uxtheme.dll", "userenv.dll", "setupapi.dll", "cfgmgr32.dll", "apphelp.dll", "propsys.dll",
    "dwmapi.dll", "cryptbase.dll", "cryptsp.dll", "oleacc.dll", "clbcatq.dll", "shcore.dll", "shlwapi.dll",
    "shell32.dll", "ole32.dll", "oleaut32.dll", "comctl32.dll", "profapi.dll", "dbghelp.dll", "winmm.dll",
    "msimg32.dll", "wintrust.dll", "crypt32.dll", "secur32.dll", "sspicli.dll", "netapi32.dll", "mpr.dll",
    "urlmon.dll", "wininet.dll", "iertutil.dll", "ntmarta.dll", "windows.storage.dll", "kernel.appcore.dll",
    "powrprof.dll", "devobj.dll", "msctf.dll", "usp10.dll", "lpk.dll", "textshaping.dll", "dwrite.dll",
]
# Loaded by the stand-in programs, which may load anything from the drive: proves that a
# planted DLL, once loaded, reports itself.
CONTROL = "tolva-control.dll"
LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"([^"]+)"')


class PlantedDlls(BedTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bed.add_disk(CAMERA)

    def setUp(self):
        super().setUp()
        self.write_config(CONFIG)

    def fresh_programs(self, installed):
        """The stand-ins anew (no records) and the registry value as the way needs it."""
        self.bed.wine("reg", "delete", APP_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM"), "/f")
        self.bed.standin(APP, load="E:\\" + CONTROL)
        # As long as an installation takes, so that the splash is there to be seen.
        self.bed.standin("E:\\setup.exe", store=APP, load=CONTROL, sleep=1500)
        for log in (APP + ".log", "E:\\setup.exe.log", "E:\\planted.log"):
            self.bed.windows_to_unix(log).unlink(missing_ok=True)
        if installed:
            self.bed.set_app_path(APP)

    def run_way(self, installed):
        """Runs the launcher one way on the drive as it is; returns what a user would see and
        the names of the DLLs that Wine loaded into the launcher's process."""
        self.fresh_programs(installed)
        trace = self.bed.root / "loaddll.txt"
        env = dict(self.bed.env, WINEDEBUG="+pid,+loaddll")
        with open(trace, "w") as err:
            launcher = subprocess.Popen(["wine", "E:\\start.exe"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=err)
            splash = self.bed.probe("splash", 300 if installed else 30000)["_rc"] == 0
            code = self.finish(launcher)
        app = self.assert_runs(APP, 1)[0]
        setup = self.bed.runs("E:\\setup.exe")
        seen = {
            "exit": code, "splash": splash, "app_cmdline": app["cmdline"].split("app.exe\"", 1)[-1],
            "installer_runs": [(run["cmdline"].split("setup.exe\"", 1)[-1], run["show"]) for run in setup],
        }
        return seen, self.launcher_dlls(trace.read_text(errors="replace"))

    @staticmethod
    def launcher_dlls(trace):
        loads = [m.groups() for m in map(LOADED.match, trace.splitlines()) if m]
        launcher_pid = next(pid for pid, path in loads if path.lower().endswith("\\start.exe"))
        names = {path.rsplit("\\", 1)[-1].lower() for pid, path in loads if pid == launcher_pid}
        return names - {"start.exe"}

    def planted_log(self):
        log = self.drive / "planted.log"
        text = log.read_bytes().decode("utf-16-le") if log.exists() else ""
        return [tuple(line.split("\t")) for line in text.splitlines() if line]

    def check_way(self, installed):
        clean, loaded = self.run_way(installed)
        names = sorted((loaded | set(USUAL_NAMES)) - {"kernel32.dll", "ntdll.dll"})
        for name in names + [CONTROL]:
            shutil.copy(BUILD / "tests" / "planted.dll", self.drive / name)

        planted, _ = self.run_way(installed)
        self.assertEqual(clean, planted, "the launcher behaves as on a clean drive")
        self.assertEqual(0, planted["exit"])
        self.assertEqual("  /DEVICE:E:\\", planted["app_cmdline"])
        # The application is not waited for: it may load its DLL after the launcher has ended.
        self.bed.wait_until(lambda: (APP, "E:\\" + CONTROL) in self.planted_log())
        log = self.planted_log()
        in_launcher = [dll for host, dll in log if host.lower().endswith("\\start.exe")]
        self.assertEqual([], in_launcher, "planted DLLs ran inside the launcher (planted: %s)" % ", ".join(names))
        self.assertIn((APP, "E:\\" + CONTROL), log, "a planted DLL reports itself when a program loads it")
        return planted, names, loaded

    def test_installed_way(self):
        seen, names, _ = self.check_way(installed=True)
        self.assertFalse(seen["splash"])
        self.assertEqual([], seen["installer_runs"])
        self.assertIn("shell32.dll", names)

    def test_installation_way(self):
        seen, names, _ = self.check_way(installed=False)
        self.assertTrue(seen["splash"])
        self.assertEqual([("/S", "0")], [(cmd.strip(), show) for cmd, show in seen["installer_runs"]])
        self.assertIn(("E:\\setup.exe", "E:\\" + CONTROL), self.planted_log())
        self.assertIn("setupapi.dll", names)

    def test_installation_way_on_vista(self):
        # Windows Vista keeps the default search and loads the system DLLs beforehand instead.
        self.bed.set_windows_version("start.exe", "vista")
        self.addCleanup(self.bed.wine, "reg", "delete", "HKCU\\Software\\Wine\\AppDefaults\\start.exe", "/f")
        seen, _, loaded = self.check_way(installed=False)
        self.assertTrue(seen["splash"])
        self.assertEqual(1, len(seen["installer_runs"]))
        self.assertLessEqual({"propsys.dll", "userenv.dll"}, loaded, "loaded beforehand from the system folder")


if __name__ == "__main__":
    unittest.main()
