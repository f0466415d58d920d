"""A scratch Windows machine under Wine for end-to-end runs of start.exe.

Each WineBed has its own prefix (a copy of a pristine template), its own wineserver and
its own Xvfb screen (or none, for console programs), so beds can run side by side. A camera
drive is a folder mapped to a drive letter; the stand-in installer and application record
how they were started.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
SCRIPTS = Path(__file__).resolve().parents[2] / "scripts" / "internal"
sys.path.insert(0, str(SCRIPTS))
import camera_disk  # noqa: E402  (the shared recipe of a fake camera disk)
import process_trace  # noqa: E402  (what a traced program started, and its debugger lines)
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "scripts"))
import support_lines  # noqa: E402  (the support guide's table of lines)
WINE_ROOT = Path(os.environ.get("TOLVA_WINE_ROOT", BUILD / "wine"))
ARTIFACTS = BUILD / "artifacts"
APP_KEY = r"HKEY_LOCAL_MACHINE\Software\Vexmor\Plurivo Tolva\2.0"
USER_KEY = r"HKEY_CURRENT_USER\Software\Vexmor\Plurivo Tolva\2.0"
QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def parse(text):
    """key=value lines (or tab-separated key=value fields) into a dict."""
    out = {}
    for field in text.replace("\t", "\n").splitlines():
        if "=" in field:
            key, value = field.split("=", 1)
            out[key] = value
    return out


class WineBed:
    def __init__(self, name, screen="1920x1080", confine=()):
        """screen: WIDTHxHEIGHT, or None for no screen at all. confine: a command that every Wine
        process of the bed, its wineserver included, is started under."""
        self.root = WINE_ROOT / "e2e" / name
        self.prefix = self.root / "prefix"
        template = WINE_ROOT / "template"
        subprocess.run([SCRIPTS / "wine-prefix", template], check=True)
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.mkdir(parents=True)
        subprocess.run([SCRIPTS / "copy-prefix", template, self.prefix], check=True)
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("LC_ALL", None)
        self.confine = list(confine)
        self.xvfb = None
        self.serving = False
        self.start_screen(screen)
        self.drives = {}
        # A crashing program just ends, without a debugger dialog.
        self.wine("reg", "add", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", "/v",
                  "Debugger", "/d", "", "/f")

    # -- machine -------------------------------------------------------------------
    def start_screen(self, screen):
        """Starts (or restarts at a new size, or without one) the bed's X screen and wineserver."""
        self.stop_server()
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None
        self.env.pop("DISPLAY", None)
        if screen:
            r, w = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen + "x24",
                                          "-nolisten", "tcp"], pass_fds=(w,), **QUIET)
            os.close(w)
            with os.fdopen(r) as displayfd:
                self.env["DISPLAY"] = ":" + displayfd.readline().strip()
        # A persistent server with no pipes attached, warmed up: otherwise every captured run
        # waits for Wine's services, which inherit its pipe.
        subprocess.run([*self.confine, "wineserver", "-p"], env=self.env, **QUIET)
        subprocess.run([*self.confine, "wine", "cmd", "/c", "exit"], env=self.env, timeout=120, **QUIET)
        self.serving = True

    def stop_server(self):
        if self.serving:
            subprocess.run(["wineserver", "-k"], env=self.env, **QUIET)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60, **QUIET)
            self.serving = False

    def close(self):
        try:
            self.check_logs()
        finally:
            self.stop_server()
            if self.xvfb:
                self.xvfb.kill()
                self.xvfb.wait()
            subprocess.run([SCRIPTS / "copy-prefix", "--remove", self.prefix], check=True)
            shutil.rmtree(self.root, ignore_errors=True)

    def wine(self, *args, timeout=60, env=None, errors="replace"):
        """Runs a Windows program and waits for it; its output is read as UTF-8."""
        return subprocess.run([*self.confine, "wine", *map(str, args)], env=env or self.env, timeout=timeout,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              encoding="utf-8", errors=errors)

    def reg_import(self, text):
        path = self.root / "import.reg"
        path.write_text("Windows Registry Editor Version 5.00\r\n\r\n" + text, encoding="utf-16")
        self.wine("reg", "import", self.windows_path(path))

    @staticmethod
    def windows_path(path):
        """The Windows name of a Linux path (through drive Z:)."""
        return "Z:" + str(path).replace("/", "\\")

    # -- camera drive and disks ------------------------------------------------------
    def drive(self, letter="e"):
        """A folder mapped to the drive letter, holding start.exe."""
        folder = self.root / ("drive-" + letter)
        folder.mkdir(exist_ok=True)
        link = self.prefix / "dosdevices" / (letter.lower() + ":")
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(folder)
        shutil.copy(BUILD / "start.exe", folder / "start.exe")
        self.drives[letter] = folder
        return folder

    def add_disk(self, instance_id, kind="disk"):
        """A present disk interface (kind "cdrom": a CD-ROM drive's) whose (parent) identifier
        Wine reports as instance_id. Wine reports the first listed disk's identifier for every
        disk, so a test adds one disk at a time."""
        self.reg_import(camera_disk.reg_text(instance_id, kind))

    def remove_disk(self, instance_id, kind="disk"):
        self.wine("reg", "delete", "HKLM\\" + camera_disk.interface_key(instance_id, kind), "/f")
        self.wine("reg", "delete", "HKLM\\System\\CurrentControlSet\\Enum\\" + instance_id, "/f")

    def set_windows_version(self, exe_name, version):
        self.wine("reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\" + exe_name, "/v", "Version", "/d",
                  version, "/f")

    # -- registry value of the installed application ----------------------------------
    def set_app_path(self, path):
        self.wine("reg", "add", APP_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM"), "/v", "AppName", "/t", "REG_SZ",
                  "/d", path, "/f")

    def set_app_value_raw(self, kind, data):
        """kind is a .reg hex kind (1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY); data are raw bytes."""
        hexdata = ",".join("%02x" % b for b in data)
        self.reg_import(f"[{APP_KEY}]\r\n\"AppName\"=hex({kind:x}):{hexdata}\r\n")

    def app_path(self):
        out = self.wine("reg", "query", APP_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM"), "/v", "AppName").stdout
        return out.split("REG_SZ", 1)[1].strip() if "REG_SZ" in out else None

    # -- stand-in programs -----------------------------------------------------------------
    def windows_to_unix(self, path):
        letter, rest = path[0].lower(), path[3:].replace("\\", "/")
        base = self.prefix / "drive_c" if letter == "c" else self.drives[letter]
        return base / rest

    def standin(self, windows_path, build="standin.exe", **settings):
        """Places the stand-in program at the Windows path with its settings. build: one of its
        builds, such as standin-v2.exe, which carries version 2.0.0.0 and records it."""
        target = self.windows_to_unix(windows_path)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(BUILD / "tests" / build, target)
        control = "".join(f"{k}={v}\r\n" for k, v in settings.items())
        Path(str(target) + ".ctl").write_text(control, encoding="utf-8")
        return target

    def runs(self, windows_path):
        """What the stand-in at the path recorded, one dict per start."""
        log = Path(str(self.windows_to_unix(windows_path)) + ".log")
        if not log.exists():
            return []
        return [parse(line) for line in log.read_text(encoding="utf-8").splitlines() if line]

    def release_file(self):
        return self.root / "release"

    def hold_path(self):
        """The Windows path of the release file that holding stand-ins wait for."""
        return self.windows_path(self.release_file())

    # -- the launcher's logs ----------------------------------------------------------------
    def logs_folder(self):
        """Where the launcher keeps its logs: the user's local application data folder."""
        users = sorted((self.prefix / "drive_c" / "users").glob("*/AppData/Local"))
        users = [folder for folder in users if folder.parent.parent.name != "Public"]
        return users[0] / "Vexmor" / "Plurivo Tolva" / "Logs"

    def logs(self):
        """The log files, the one written last at the end (the runs of a test follow each other)."""
        folder = self.logs_folder()
        return sorted(folder.glob("start-*.log"), key=lambda path: path.stat().st_mtime_ns) if folder.is_dir() else []

    @staticmethod
    def log_lines(path):
        """A log's lines without their time stamps; each line checked for its form: UTF-8 with a
        byte order mark, CRLF, "hh:mm:ss.mmm " first."""
        data = path.read_bytes()
        assert data.startswith(b"\xef\xbb\xbf"), f"{path.name}: no byte order mark"
        text = data[3:].decode("utf-8")
        assert text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""), f"{path.name}: not CRLF"
        lines = text[:-2].split("\r\n")
        for line in lines:
            assert line[2] == ":" and line[5] == ":" and line[8] == "." and line[12] == " ", line
        return [line[13:] for line in lines]

    def check_logs(self):
        """Every line of every log that the runs wrote has its row in the support guide: checked
        where the lines are written, before the logs go, so that no run's line escapes it."""
        patterns = support_lines.line_patterns()
        for log in self.logs():
            support_lines.assert_documented(self.log_lines(log), log.name, patterns)

    def clear_logs(self):
        """Removes the logs, once checked: a failed check fails only the test whose runs wrote them."""
        try:
            self.check_logs()
        finally:
            shutil.rmtree(self.logs_folder(), ignore_errors=True)
            if self.logs_folder().is_file():
                self.logs_folder().unlink()

    # -- the launcher and the probe ----------------------------------------------------------------
    def launch(self, *args, lc_all=None, program=None, trace=None):
        """Starts the launcher (E:\\start.exe unless told otherwise) without waiting; what it
        decided is in its log (logs, log_lines). With a trace file, Wine also writes there what
        the launcher starts and its debugger lines (debugger_lines): a run that ends before it
        keeps a log, such as one refused for a .local beside it, tells only there."""
        env = dict(self.env)
        if lc_all:
            env["LC_ALL"] = lc_all
        streams = dict(QUIET)
        if trace:
            env["WINEDEBUG"] = "-all,+pid,trace+process,warn+seh"
            streams["stderr"] = open(trace, "w")
        command = [program] if program else []
        launcher = subprocess.Popen([*self.confine, "wine", *command, *(args or ["E:\\start.exe"])], env=env,
                                    **streams)
        if trace:
            streams["stderr"].close()
        return launcher

    @staticmethod
    def debugger_lines(trace):
        """The launcher's debugger lines in a trace that launch wrote."""
        with open(trace, encoding="utf-8", errors="replace") as log:
            return [event[1] for event in process_trace.events(log) if event[0] == "debug"]

    def probe(self, *args, timeout=60):
        result = self.wine(BUILD / "tests" / "probe.exe", *args, timeout=timeout)
        found = parse(result.stdout)
        found["_rc"] = result.returncode
        return found

    def end_leftovers(self, *keys):
        """Ends, by their ids, the Windows processes that a case left running (a launcher that
        hangs holds the single-instance mutex, and every later start would end silently); then
        deletes the registry keys (HKLM\\... or HKCU\\...) with what they hold."""
        result = self.wine(BUILD / "tests" / "probe.exe", "endall", *keys, timeout=120)
        if result.returncode != 0:
            # A process that was ending by itself may be gone only a moment later: one more look.
            again = self.wine(BUILD / "tests" / "probe.exe", "endall", *keys, timeout=120)
            if again.returncode != 0:
                raise RuntimeError(f"processes or keys of an earlier case stay (exit codes {result.returncode} and "
                                   f"{again.returncode}): {result.stdout}{result.stderr}{again.stdout}{again.stderr}")

    def wait_until(self, condition, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return True
            time.sleep(0.05)
        return False


class BedTest(unittest.TestCase):
    """One bed per test class; each test gets a clean drive and registry value, and none of
    the processes that the cases before it started."""
    screen = "1920x1080"

    @classmethod
    def setUpClass(cls):
        cls.bed = WineBed(cls.__name__, cls.screen)

    @classmethod
    def tearDownClass(cls):
        cls.bed.close()

    def setUp(self):
        bed = self.bed
        # The application's path, and what the user's key remembers of an upgrade, go in the same run.
        bed.end_leftovers(*(key.replace("HKEY_LOCAL_MACHINE", "HKLM").replace("HKEY_CURRENT_USER", "HKCU")
                            for key in (APP_KEY, USER_KEY)))
        for folder in list(bed.drives.values()):
            shutil.rmtree(folder, ignore_errors=True)
        bed.drives.clear()
        if bed.release_file().exists():
            bed.release_file().unlink()
        for leftover in (bed.prefix / "drive_c" / "App").glob("*"):
            leftover.unlink()
        bed.clear_logs()
        self.drive = bed.drive("e")

    def tearDown(self):
        self.bed.clear_logs()

    def write_config(self, text, encoding="utf-16"):
        """The configuration file beside start.exe (UTF-16LE with a BOM unless told otherwise)."""
        data = text.encode(encoding) if isinstance(text, str) else text
        (self.drive / "TolvaDevice.Inf").write_bytes(data)

    def assert_runs(self, windows_path, count, timeout=20):
        """The stand-in at the path has recorded `count` starts; a started program may take
        a moment to record itself after the launcher has ended."""
        if count:
            self.bed.wait_until(lambda: len(self.bed.runs(windows_path)) >= count, timeout)
        else:
            time.sleep(1)
        runs = self.bed.runs(windows_path)
        self.assertEqual(count, len(runs), windows_path)
        return runs

    def finish(self, process, timeout=60):
        """Waits for the launcher; fails the test when it hangs."""
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("the launcher did not end")
