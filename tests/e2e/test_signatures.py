"""A tampered drive does not run: a signed start.exe whose own signature holds runs only an
installer signed with its own key, named as its content is, beside programs and Windows Installer
files of its key only and no program's configuration, from a configuration signed with its key,
and no start.exe runs with a .local folder beside it. The signed files are made at build
time with throwaway keys (tests/scripts/make-signature-fixtures)."""
import re
import shutil
import subprocess
import unittest

from bed import BUILD, BedTest

SIGNED = BUILD / "tests" / "signatures"
APP = "C:\\App\\app.exe"
CAPTION = "Tolva Kamera"
FAILED = "The camera software could not be installed."
DOT_LOCAL_EXIT_CODE = 4
LOADED = re.compile(r'^[0-9a-f]+:[0-9a-f]+:trace:loaddll:\w+ Loaded L"([^"]+)"')
# Where Windows' loader would look for Common Controls 6 beside start.exe: the assembly's own
# folder, as Windows XP names it, and the DLL itself.
ASSEMBLY = "x86_Microsoft.Windows.Common-Controls_6595b64144ccf1df_6.0.2600.5512_x-ww_35d4ce83"


class SignedDrive(BedTest):
    def setUp(self):
        super().setUp()
        shutil.copy(SIGNED / "start.exe", self.drive / "start.exe")

    def config(self, kind="exe"):
        """The configuration of CmdName setup.KIND, signed by key A at build time (the guest has no
        openssl): the caption and text of its [InstallError] are CAPTION and FAILED."""
        for suffix in ("", ".sig"):
            shutil.copy(SIGNED / f"drive-{kind}.Inf{suffix}", self.drive / f"TolvaDevice.Inf{suffix}")

    def installer(self, fixture, **settings):
        """The stand-in signed as the fixture says, as the drive's installer."""
        target = self.bed.standin("E:\\setup.exe", **settings)
        shutil.copy(SIGNED / fixture, target)

    def test_its_own_installer_installs(self):
        # The installer's fixture, and a Windows Installer package of its key beside it.
        for fixture, package in (("a.exe", None), ("a-renewed.exe", None), ("a.exe", "a.msi")):
            with self.subTest(fixture, package=package):
                self.setUp()
                self.config()
                self.installer(fixture, store=APP)
                if package:
                    shutil.copy(SIGNED / package, self.drive / "data.msi")
                self.bed.standin(APP)
                self.assertEqual(0, self.finish(self.bed.launch()))
                self.assertEqual(1, len(self.bed.runs("E:\\setup.exe")))
                self.assert_runs(APP, 1)
                self.assertEqual(0, self.bed.probe("nobox", 1000)["_rc"], "no box")

    def test_a_replaced_installer_is_not_run(self):
        def changed_configuration():
            config = self.drive / "TolvaDevice.Inf"
            config.write_bytes(config.read_bytes().replace("/S".encode("utf-16-le"),
                                                           "TRANSFORMS=E:\\x.mst".encode("utf-16-le")))

        def renamed_hta():
            (self.drive / "setup.exe").rename(self.drive / "setup.hta")
            self.config("hta")

        def changed_launcher():
            launcher = self.drive / "start.exe"
            launcher.write_bytes(launcher.read_bytes().replace(b"DOS mode", b"dos mode", 1))

        cases = [
            # name, installer, what else is done to the drive, the installer's path, line, the run's last words
            ("launcher_changed", "a.exe", changed_launcher, "E:\\setup.exe",
             "the signature of start.exe is not confirmed, error 0x80096010: the installer is not run",
             "the signature of start.exe is not confirmed"),
            ("other_key", "b.exe", None, "E:\\setup.exe",
             "the installer E:\\setup.exe is signed with another key than start.exe: it is not run",
             "it is signed with another key than start.exe"),
            ("unsigned", "unsigned.exe", None, "E:\\setup.exe", "the installer E:\\setup.exe is not signed: it is not run",
             "it is not signed"),
            ("one_byte_changed", "a-changed.exe", None, "E:\\setup.exe",
             "the installer E:\\setup.exe does not match its signature, error 0x80096010: it is not run",
             "it does not match its signature"),
            ("configuration_changed", "a.exe", changed_configuration, "E:\\setup.exe",
             "the configuration E:\\TolvaDevice.Inf does not match its signature, error 0x80090006: "
             "the installer is not run", "the configuration E:\\TolvaDevice.Inf does not match its signature"),
            ("configuration_unsigned", "a.exe", lambda: (self.drive / "TolvaDevice.Inf.sig").unlink(), "E:\\setup.exe",
             "the configuration E:\\TolvaDevice.Inf is not signed: the installer is not run",
             "the configuration E:\\TolvaDevice.Inf is not signed"),
            ("unsigned_dll_beside", "a.exe", lambda: shutil.copy(SIGNED / "unsigned.exe", self.drive / "helper.dll"),
             "E:\\setup.exe", "E:\\helper.dll beside the installer E:\\setup.exe is not signed: the installer is not run",
             "E:\\helper.dll beside it is not signed"),
            ("configuration_beside", "a.exe", lambda: (self.drive / "setup.exe.config").write_text("<configuration/>"),
             "E:\\setup.exe", "E:\\setup.exe.config beside the installer E:\\setup.exe would change the DLLs that it "
             "loads: the installer is not run", "E:\\setup.exe.config beside it would change the DLLs that it loads"),
            ("unsigned_package_beside", "a.exe", lambda: shutil.copy(SIGNED / "unsigned.msi", self.drive / "data.msi"),
             "E:\\setup.exe", "E:\\data.msi beside the installer E:\\setup.exe is not signed: the installer is not run",
             "E:\\data.msi beside it is not signed"),
            ("local_beside", "a.exe", lambda: (self.drive / "setup.exe.local").mkdir(), "E:\\setup.exe",
             "E:\\setup.exe.local beside the installer E:\\setup.exe would change the DLLs that it loads: "
             "the installer is not run", "E:\\setup.exe.local beside it would change the DLLs that it loads"),
            ("renamed_hta", "a.exe", renamed_hta, "E:\\setup.hta",
             "the installer E:\\setup.hta is named neither .exe nor .msi: it is not run",
             "it is named neither .exe nor .msi"),
        ]
        for name, fixture, change, installer, why, words in cases:
            with self.subTest(name):
                self.setUp()
                self.config()
                self.installer(fixture, store=APP)
                self.bed.standin(APP)
                if change:
                    change()
                trace = self.bed.root / "trace.txt"
                launcher = self.bed.launch(trace=trace)
                box = self.bed.probe("msgbox", 60000)
                self.assertEqual(0, box["_rc"], "the installation counts as failed")
                self.assertEqual((CAPTION, FAILED), (box["caption"], box["text"]))
                self.assertEqual(0, self.finish(launcher))
                self.assertEqual([], self.bed.runs(installer), "the installer did not run")
                self.assert_runs(APP, 0)
                lines = self.bed.debugger_lines(trace)
                self.assertIn(f"start.exe: {why}", lines)
                self.assertIn("start.exe: the installer did not start, error 577", lines)
                # Support reads the log's last line first: never "the installer ran".
                self.assertEqual(f"start.exe: the run ends: the installer was refused: {words}; exit code 0",
                                 self.bed.log_lines(self.bed.logs()[-1])[-1])

    def test_a_windows_installer_package(self):
        for fixture, installed in (("a.msi", True), ("b.msi", False)):
            with self.subTest(fixture):
                self.setUp()
                shutil.copy(SIGNED / fixture, self.drive / "setup.msi")
                self.bed.wine("msiexec", "/x", "E:\\setup.msi", "/qn", timeout=180)
                self.bed.wine("reg", "delete", "HKLM\\Software\\Vexmor\\Plurivo Tolva\\2.0", "/f")
                self.config("msi")
                self.bed.standin(APP)
                launcher = self.bed.launch()
                if not installed:
                    box = self.bed.probe("msgbox", 60000)
                    self.assertEqual((CAPTION, FAILED), (box["caption"], box["text"]))
                self.assertEqual(0, self.finish(launcher, 240))
                self.assertEqual(APP if installed else None, self.bed.app_path())
                self.assert_runs(APP, 1 if installed else 0)

    def test_refused_on_the_way_before_vista_too(self):
        self.config()
        self.installer("b.exe", store=APP)
        self.bed.set_windows_version("start-xp.exe", "winxp")
        (self.drive / "start.exe").rename(self.drive / "start-xp.exe")
        launcher = self.bed.launch("E:\\start-xp.exe")
        self.assertEqual((CAPTION, FAILED), (lambda b: (b["caption"], b["text"]))(self.bed.probe("msgbox", 60000)))
        self.assertEqual(0, self.finish(launcher))
        self.assertEqual([], self.bed.runs("E:\\setup.exe"))


class DotLocal(BedTest):
    def test_a_local_folder_beside_start_exe_ends_the_launcher_at_once(self):
        for signed in (False, True):
            with self.subTest("signed" if signed else "unsigned"):
                self.setUp()
                shutil.copy((SIGNED / "start.exe") if signed else (BUILD / "start.exe"), self.drive / "start.exe")
                # Without the camera: a launcher that went on would show its box at once.
                self.write_config("[Device]\r\nForce=1\r\nVID=FFFF\r\nCmdName=setup.exe\r\n"
                                  "[DeviceError]\r\nDefault=No camera\r\n")
                self.bed.standin("E:\\setup.exe")
                local = self.drive / "start.exe.local"
                (local / ASSEMBLY).mkdir(parents=True)
                for dll in (local / "comctl32.dll", local / ASSEMBLY / "comctl32.dll"):
                    shutil.copy(BUILD / "tests" / "planted.dll", dll)
                trace = self.bed.root / "loaddll.txt"
                env = dict(self.bed.env, WINEDEBUG="-all,+pid,+loaddll,warn+seh")
                with open(trace, "w") as err:
                    launcher = subprocess.Popen(["wine", "E:\\start.exe"], env=env, stdin=subprocess.DEVNULL,
                                                stdout=subprocess.DEVNULL, stderr=err)
                    self.assertEqual(DOT_LOCAL_EXIT_CODE, self.finish(launcher, 60))
                text = trace.read_text(errors="replace")
                loaded = [m.group(1) for m in map(LOADED.match, text.splitlines()) if m]
                self.assertEqual([], [path for path in loaded if ".local" in path.lower()], "nothing of it loaded")
                self.assertFalse(any(path.lower().endswith("comctl32.dll") for path in loaded),
                                 "the launcher ended before it loaded Common Controls")
                self.assertEqual([], list(local.rglob("planted.log")))
                self.assertEqual(["start.exe: E:\\start.exe.local lies beside the launcher and would redirect its DLLs: "
                                  "it ends without showing anything, exit code 4"], self.bed.debugger_lines(trace))
                self.assertEqual(0, self.bed.probe("nobox", 1000)["_rc"], "no box")
                self.assertEqual([], self.bed.runs("E:\\setup.exe"))


if __name__ == "__main__":
    unittest.main()
