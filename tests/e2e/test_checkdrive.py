"""checkdrive.exe on scratch camera drives: its findings, its exit code, and a drive left as it was."""
import hashlib
import os
import shutil
import subprocess
import unittest
from pathlib import Path

from bed import BUILD, WineBed

CHECKDRIVE = BUILD / "checkdrive.exe"
SAMPLE = Path(__file__).resolve().parents[2] / "sample" / "TolvaDevice.Inf"
SAMPLE_TEXT = SAMPLE.read_bytes().decode("utf-16")
INSIDE = " It must be a path inside the drive folder, such as setup.exe or Driver\\setup.exe."
CODES = "nl fr de it pl hu cz sk sv da no fi en ct tr ja ru ro bg el es br cs ko pt he th uk gb ar".split()


def sample_with(*changes):
    """The sample configuration with texts replaced (old, new, old, new, ...), as UTF-16LE
    with a byte order mark."""
    text = SAMPLE_TEXT
    for old, new in zip(changes[::2], changes[1::2]):
        assert old in text, old
        text = text.replace(old, new, 1)
    return text.encode("utf-16")


def section_texts(text, section):
    """The key=value lines of one section of the configuration, as a dictionary."""
    body = text.split(f"[{section}]\r\n", 1)[1].split("\r\n[", 1)[0]
    return dict(line.split("=", 1) for line in body.splitlines() if "=" in line and not line.startswith(";"))


WITHOUT_INSTALL_ERROR = ("\r\n[InstallError]" + SAMPLE_TEXT.split("\r\n[InstallError]", 1)[1], "")


def installer_of(folder, name, source):
    """The drive folder with the file source as its installer under name."""
    shutil.copy(source, folder / name)
    return folder


def non_ascii_lines(text):
    return [number for number, line in enumerate(text.split("\r\n"), 1) if any(ord(c) > 127 for c in line)]


def listing(folder):
    """Every entry below the folder with its kind, size, times and contents' digest."""
    entries = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        digest = None
        if path.is_file() and os.access(path, os.R_OK):
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
        entries[str(path.relative_to(folder))] = (info.st_mode, info.st_size, info.st_mtime_ns, digest)
    return entries


UTF8_MARK = ("TolvaDevice.Inf is UTF-8 with a byte order mark. Windows does not take the mark for one: it reads "
             "the file in the PC's ANSI code page, with the mark as three characters at the start of line 1")
NOT_FURTHER = (" Save it as UTF-16LE with a byte order mark. Not checked further: this check would read the file "
               "otherwise than Windows does.")

class CheckDriveTest(unittest.TestCase):
    """One scratch prefix, without a screen, for all checks."""

    @classmethod
    def setUpClass(cls):
        # Root reads every file whatever its permissions; without these two capabilities it
        # does not. The wine server opens the files, so it starts without them too.
        confine = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"] if os.geteuid() == 0 else []
        cls.bed = WineBed(cls.__name__, screen=None, confine=confine)

    @classmethod
    def tearDownClass(cls):
        # Only the drives' files: the prefix's own modes are Wine's (a changed mode of its
        # "wineserver" file hides the server from `wineserver -k`, which leaves it running).
        for path in (cls.bed.root / "drives").rglob("*"):
            if not path.is_symlink():
                path.chmod(0o755)
        cls.bed.close()

    def drive(self, name, config=None, start=True, installer=True):
        """A drive folder like the sample drive: start.exe, the configuration, setup.exe."""
        folder = self.bed.root / "drives" / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        if start:
            shutil.copy(BUILD / "start.exe", folder / "start.exe")
        if config is not None:
            (folder / "TolvaDevice.Inf").write_bytes(config)
        if installer:
            shutil.copy(BUILD / "tests" / "standin.exe", folder / "setup.exe")
        return folder

    def check(self, folder, *options):
        """Runs the checker on the folder; returns its exit code and its lines (UTF-8 on a pipe)."""
        try:
            result = self.bed.wine(CHECKDRIVE, *options, self.bed.windows_path(folder), errors="strict")
        except subprocess.TimeoutExpired:
            self.fail(f"{folder.name}: the checker hangs")
        return result.returncode, result.stdout.splitlines()

    def check_unchanged(self, folder, *options):
        before = listing(folder)
        code, lines = self.check(folder, *options)
        self.assertEqual(before, listing(folder), f"{folder.name}: the drive changed")
        return code, lines

    def test_sample_drive_is_all_well(self):
        folder = self.drive("sample", SAMPLE.read_bytes())
        code, lines = self.check_unchanged(folder, "--show")
        report = "\n".join(lines)
        self.assertEqual(0, code, report)
        self.assertEqual("All well.", lines[-1], report)
        self.assertFalse([line for line in lines if line.startswith(("error", "warning"))], report)
        self.assertIn("info: TolvaDevice.Inf is UTF-16LE with a byte order mark: read alike on every PC.", lines)
        self.assertIn("info: no autorun.inf: the drive shows in Explorer under its volume name with the standard "
                      "icon. One that names start.exe would show the product's name and icon, and offer to start "
                      "the launcher where Windows offers AutoPlay (scripts/package writes one).", lines)
        self.assertIn("info: line 18: CmdName \"setup.exe\": the installer is on the drive.", lines)
        # Every language's two boxes, exactly as the sample writes them, through a pipe in UTF-8.
        for prefix, section in (("box", "DeviceError"), ("installation box", "InstallError")):
            texts = section_texts(SAMPLE_TEXT, section)
            boxes = [line for line in lines if line.startswith(prefix + " ")]
            self.assertEqual([f'{prefix} {code}: caption "Vexmor Plurivo Tolva", text "{texts[code]}"' for code in CODES],
                             boxes, section)

    def test_each_fault_gives_its_finding(self):
        drive = self.drive
        english = next(line for line in SAMPLE_TEXT.splitlines() if line.startswith("en="))[3:]
        first, *rest = non_ascii_lines(SAMPLE_TEXT)
        more = len(rest)
        cases = [
            # name, drive, exit code, a line of the report
            ("no_start_exe", lambda: drive("no_start_exe", SAMPLE.read_bytes(), start=False), 2,
             "error: start.exe is missing from the drive."),
            ("no_configuration", lambda: drive("no_configuration"), 2,
             "error: TolvaDevice.Inf is missing. The launcher then runs on its defaults: camera check forced, "
             "VID 0D64, PID 5566, no installer, empty error texts."),
            ("no_installer", lambda: drive("no_installer", SAMPLE.read_bytes(), installer=False), 2,
             'error: line 18: CmdName "setup.exe": no such file on the drive.'),
            # The launcher judges the installer's first bytes on every drive, signed or not.
            ("package_named_exe", lambda: installer_of(drive("package_named_exe", SAMPLE.read_bytes()), "setup.exe",
                                                       BUILD / "tests" / "recipe-2" / "setup.msi"), 2,
             'error: line 18: CmdName "setup.exe" is a Windows Installer package, not a program as its name says: the '
             "launcher does not start it, and shows the [InstallError] box where the drive has one. Name it setup.msi "
             "and set CmdName=setup.msi."),
            ("program_named_msi", lambda: installer_of(drive("program_named_msi", sample_with(
                "CmdName=setup.exe", "CmdName=setup.msi", "CmdParam=/S", "CmdParam=/passive"), installer=False),
                "setup.msi", BUILD / "tests" / "standin.exe"), 2,
             'error: line 18: CmdName "setup.msi" is a Windows program, not a Windows Installer package as its name '
             "says: the launcher does not start it, and shows the [InstallError] box where the drive has one. Name it "
             "setup.exe and set CmdName=setup.exe."),
            ("installer_is_a_folder", lambda: drive("installer_is_a_folder", sample_with("CmdName=setup.exe", "CmdName=Driver")), 2,
             'error: line 18: CmdName "Driver" is a folder, not a file: the launcher starts no installer.'),
            ("installer_above_the_drive", lambda: drive("above", sample_with("CmdName=setup.exe", "CmdName=..\\setup.exe")), 2,
             'error: line 18: CmdName "..\\setup.exe" leads out of the drive folder.' + INSIDE),
            ("installer_on_drive_c", lambda: drive("drive_c", sample_with("CmdName=setup.exe", "CmdName=C:\\setup.exe")), 2,
             'error: line 18: CmdName "C:\\setup.exe" names a drive.' + INSIDE),
            ("installer_on_the_network", lambda: drive("unc", sample_with("CmdName=setup.exe", "CmdName=\\\\pc\\share\\setup.exe")), 2,
             'error: line 18: CmdName "\\\\pc\\share\\setup.exe" is a network path.' + INSIDE),
            ("installer_name_empty", lambda: drive("cmd_empty", sample_with("CmdName=setup.exe", "CmdName=")), 2,
             "error: line 18: CmdName is empty or not set: the launcher starts no installer."),
            ("typo_in_a_key", lambda: drive("typo", sample_with("CmdParam=/S", "CmdParm=/S")), 2,
             'error: line 19: unknown key "CmdParm" in [Device]: the launcher ignores it. Did you mean "CmdParam"?'),
            ("unknown_section", lambda: drive("section", sample_with("[DeviceError]", "[DeviceErrors]")), 2,
             'error: line 29: unknown section "[DeviceErrors]": the launcher reads only [Device], [DeviceError] and '
             "[InstallError], so its keys are ignored. Did you mean [DeviceError]?"),
            ("no_install_error_texts", lambda: drive("no_install_error", sample_with(*WITHOUT_INSTALL_ERROR)), 0,
             "info: no [InstallError] texts: when an installation fails, the launcher shows nothing, and the user "
             "cannot tell it from a slow start. The section would add a message box with a text in the user's "
             "language, as [DeviceError] gives one when the camera is missing."),
            ("install_error_typo", lambda: drive("install_typo", sample_with("[InstallError]", "[InstalError]")), 2,
             'error: line 64: unknown section "[InstalError]": the launcher reads only [Device], [DeviceError] and '
             "[InstallError], so its keys are ignored. Did you mean [InstallError]?"),
            ("install_error_language_falls_back", lambda: drive("install_fallback", sample_with("\r\nja=\u30ab\u30e1\u30e9\u306e", "\r\n; ja=")), 0,
             "info: falling back to the Default text for a failed installation (1 language): ja."),
            ("key_given_twice", lambda: drive("twice", sample_with("PID=5566\r\n", "PID=5566\r\nVID=1234\r\n")), 2,
             'error: line 13: key "VID" in [Device] given again with another value (first at line 11): only the first counts.'),
            ("vid_too_short", lambda: drive("vid", sample_with("VID=0D64", "VID=0D6")), 2,
             'error: line 11: VID "0D6" is not four hexadecimal digits: the launcher never finds the camera.'),
            ("pid_not_hexadecimal", lambda: drive("pid", sample_with("PID=5566", "PID=55G6")), 2,
             'error: line 12: PID "55G6" is not four hexadecimal digits: the launcher never finds the camera.'),
            ("force_not_a_number", lambda: drive("force", sample_with("Force=1", "Force=yes")), 2,
             'error: line 8: Force "yes" is not a number: the launcher skips the camera check. Write 1 (check) or 0 (no check).'),
            ("installer_parameters_empty", lambda: drive("param", sample_with("CmdParam=/S", "CmdParam=")), 1,
             "warning: line 19: CmdParam is empty or not set: the installer runs hidden behind the always-on-top "
             "splash, so it must run silently; give it its silent-mode parameters (such as /S)."),
            ("caption_empty", lambda: drive("caption", sample_with("AppName=Vexmor Plurivo Tolva", "AppName=")), 1,
             "warning: line 14: AppName is empty or not set: the error box has no caption."),
            ("text_too_long", lambda: drive("long", sample_with("en=", "en=" + "x" * 2500)), 1,
             f'warning: line 33: the value of "en" has {2500 + len(english)} characters: the launcher reads only '
             "the first 1999."),
            ("language_falls_back", lambda: drive("fallback", sample_with("\r\nja=", "\r\n; ja=")), 0,
             "info: falling back to the Default error text (1 language): ja."),
            ("default_missing", lambda: drive("default", sample_with("\r\nDefault=", "\r\n; Default=", "\r\nde=", "\r\n; de=")), 2,
             "error: Default error text is empty or not set: these languages get an empty error box (1 language): de."),
            ("utf8_without_mark", lambda: drive("utf8", SAMPLE_TEXT.encode("utf-8")), 2,
             f"error: line {first}: TolvaDevice.Inf is UTF-8 without a byte order mark, with non-ASCII characters here and "
             f"on {more} more lines. Windows reads the file in the PC's ANSI code page, so these texts come out garbled. "
             "Save it as UTF-16LE with a byte order mark."),
            ("utf8_with_mark", lambda: drive("utf8_mark", SAMPLE_TEXT.encode("utf-8-sig")), 2,
             f"error: line {first}: {UTF8_MARK}; the non-ASCII characters here and on {more} more lines come out "
             f"garbled.{NOT_FURTHER}"),
            ("utf8_mark_before_a_section", lambda: drive("utf8_mark_section", "[Device]\r\nForce=0\r\n".encode("utf-8-sig")), 2,
             f"error: line 1: {UTF8_MARK}, so the section header there heads no section and the launcher does not "
             f"see the keys under it.{NOT_FURTHER}"),
            ("ansi_code_page", lambda: drive("ansi", "[Device]\r\nCmdName=setup.exe\r\nCmdParam=/S\r\nAppName=Kamera\r\n"
                                                  "[DeviceError]\r\nDefault=Die Kamera fehlt.\r\nde=Kamera nicht "
                                                  "angeschlossen, bitte anschließen.\r\n".encode("cp1252")), 2,
             "error: line 7: TolvaDevice.Inf is in an ANSI code page, with non-ASCII characters. Windows reads the "
             "file in the code page of the PC it runs on, so these texts come out garbled on PCs with another one. "
             "Save it as UTF-16LE with a byte order mark."),
        ]
        for name, make, expected_code, expected_line in cases:
            with self.subTest(name):
                folder = make()
                if name == "installer_is_a_folder":
                    (folder / "Driver").mkdir()
                code, lines = self.check_unchanged(folder)
                report = "\n".join(lines)
                self.assertIn(expected_line, lines, f"{name}:\n{report}")
                self.assertEqual(expected_code, code, f"{name}:\n{report}")
                if name == "no_start_exe":
                    # A missing launcher has no signature to judge: its own finding says all.
                    self.assertFalse([line for line in lines if "signature" in line], report)

    def test_app_version_is_checked_against_the_installers_own_version(self):
        cases = [
            # name, AppVersion line, the installer's build, exit code, the start of a line of the report
            ("installer_of_that_version", "AppVersion=2.0", "standin-v2.exe", 0,
             'info: line 23: The installer\'s own version resource says 2.0.0.0, not lower than AppVersion.'),
            ("installer_older", "AppVersion=2.0.0.1", "standin-v2.exe", 1,
             "warning: line 23: The installer's own version resource says 2.0.0.0, lower than AppVersion 2.0.0.1: if "
             "the application it installs is that old too, it stays older than AppVersion: the launcher runs the "
             "installer once on each PC, remembers there that it left the application older, and from then on starts "
             "the older application without it, until the drive's AppVersion or the installed version changes. Give "
             "AppVersion the file version of the application that the installer installs."),
            # Windows' error names what the file lacks: a version resource, or any resource at all.
            ("installer_without_version", "AppVersion=2", "standin.exe", 0,
             "info: line 23: The installer has no version resource to compare with AppVersion (error "),
            ("malformed", "AppVersion=2.0 beta", "standin-v2.exe", 2,
             'error: line 23: AppVersion "2.0 beta" is not a version: write one to four numbers from 0 to 65535 '
             "separated by dots, such as 2.1 or 2.1.0.5. The launcher ignores it and never upgrades an installed "
             "application."),
        ]
        for name, line, build, expected_code, expected_line in cases:
            with self.subTest(name):
                folder = self.drive("version_" + name, sample_with(";AppVersion=2.0", line))
                shutil.copy(BUILD / "tests" / build, folder / "setup.exe")
                code, lines = self.check_unchanged(folder)
                report = "\n".join(lines)
                self.assertTrue([line for line in lines if line.startswith(expected_line)], f"{name}:\n{report}")
                self.assertEqual(expected_code, code, f"{name}:\n{report}")

    def test_a_windows_installer_package_is_read_through_windows_installer(self):
        version = "line 23: The installer package's ProductVersion "
        cases = [
            # name, the recipe's release, exit code, a line of the report
            ("package_of_that_version", "recipe-2", 0, "info: " + version + "2.0.0 is not lower than AppVersion"),
            ("package_older", "recipe-1", 2, "error: " + version + "1.0.0 is lower than AppVersion 2.0.0.0 in the "
                                             "first three numbers, which Windows Installer compares"),
        ]
        for name, recipe, expected_code, expected_line in cases:
            with self.subTest(name):
                folder = self.drive("package_" + name, sample_with(";AppVersion=2.0", "AppVersion=2.0", "CmdName=setup.exe",
                                                                   "CmdName=setup.msi", "CmdParam=/S", "CmdParam=/passive"))
                shutil.copy(BUILD / "tests" / recipe / "setup.msi", folder / "setup.msi")
                code, lines = self.check_unchanged(folder)
                report = "\n".join(lines)
                self.assertTrue([line for line in lines if line.startswith(expected_line)], f"{name}:\n{report}")
                self.assertFalse([line for line in lines if "ProductCode" in line or "UpgradeCode" in line or
                                  "component" in line], f"{name}: the recipe's codes hold\n{report}")
                self.assertEqual(expected_code, code, f"{name}:\n{report}")

    def test_autorun_inf_is_read_as_windows_reads_it(self):
        def autorun(*lines, encoding="ascii"):
            return "".join(line + "\r\n" for line in ("[autorun]", *lines)).encode(encoding)

        good = ("open=start.exe", "icon=start.exe,0", "label=Vexmor Plurivo Tolva", "action=Start the camera software")
        cases = [
            # name, autorun.inf, launcher's folder, exit code, a line of the report
            ("accepted", autorun(*good), "", 0, 'info: autorun.inf line 2: open= starts the launcher "start.exe".'),
            ("launcher_in_a_folder",
             autorun("open=Camera\\start.exe", "icon=Camera\\start.exe,0", "label=Tolva", "action=Start"), "Camera",
             0, 'info: line 18: CmdName "setup.exe": the installer is on the drive.'),
            ("shellexecute_in_place_of_open",
             autorun("shellexecute=Camera\\start.exe", "icon=Camera\\start.exe", "action=Start"), "Camera", 0,
             'info: autorun.inf line 2: shellexecute= starts the launcher "Camera\\start.exe".'),
            ("label_with_umlauts_in_utf16", autorun(*good[:2], "label=Kamera für Alle", good[3], encoding="utf-16"), "",
             0, "info: autorun.inf is UTF-16LE with a byte order mark: read alike on every PC."),
            ("missing_program", autorun("open=camera.exe", *good[1:]), "", 2,
             'error: autorun.inf line 2: open= "camera.exe": no such file on the drive.'),
            ("another_program", autorun("open=setup.exe /S", *good[1:]), "", 1,
             'warning: autorun.inf line 2: open= starts "setup.exe", not the launcher start.exe.'),
            ("missing_icon_file", autorun(good[0], "icon=camera.ico", *good[2:]), "", 2,
             'error: autorun.inf line 3: icon= "camera.ico": no such file on the drive.'),
            ("icon_file_without_an_icon", autorun(good[0], "icon=setup.exe", *good[2:]), "", 2,
             'error: autorun.inf line 3: icon= "setup.exe" holds no icon.'),
            ("icon_index_beyond", autorun(good[0], "icon=start.exe,5", *good[2:]), "", 2,
             'error: autorun.inf line 3: icon= "start.exe" holds 1 icon, so it has none at index 5.'),
            ("unknown_key", autorun(*good, "name=Tolva"), "", 2,
             'error: autorun.inf line 6: unknown key "name" in [autorun]: Windows ignores it.'),
            ("over_long_label", autorun(*good[:2], "label=Vexmor Plurivo Tolva camera drive", good[3]), "", 2,
             'error: autorun.inf line 4: label= has 33 characters: Explorer shows only the first 32, '
             '"Vexmor Plurivo Tolva camera driv". Give a name of at most 32 characters.'),
            ("utf8_with_umlauts", autorun(*good[:2], "label=Kamera für Alle", good[3], encoding="utf-8"), "", 2,
             "error: line 4: autorun.inf is UTF-8 without a byte order mark, with non-ASCII characters. Windows "
             "reads the file in the PC's ANSI code page, so these texts come out garbled. Save it as UTF-16LE "
             "with a byte order mark."),
            ("no_action", autorun(*good[:3]), "", 1,
             "warning: autorun.inf has no action=: on a removable disk, Windows XP then offers no AutoPlay entry "
             "that starts open=."),
        ]
        for name, data, launcher_folder, expected_code, expected_line in cases:
            with self.subTest(name):
                self.drive(f"{name}/{launcher_folder}", SAMPLE.read_bytes())
                root = self.bed.root / "drives" / name
                (root / "autorun.inf").write_bytes(data)
                code, lines = self.check_unchanged(root)
                report = "\n".join(lines)
                self.assertIn(expected_line, lines, f"{name}:\n{report}")
                self.assertEqual(expected_code, code, f"{name}:\n{report}")

    def test_bad_input_gives_a_finding_and_exit_code_2(self):
        cases = [
            ("empty", b"", "error: TolvaDevice.Inf is empty. The launcher then runs on its defaults: camera check "
                           "forced, VID 0D64, PID 5566, no installer, empty error texts."),
            ("binary", b"\x7fELF\x01\x00" + bytes((i * 7919) % 256 for i in range(65536)),
             "error: line 1: TolvaDevice.Inf holds zero bytes or control characters: it is not a text file. "
             "Not checked further."),
            ("ten_megabytes", b"[Device]\r\n" + b"Key=" + b"v" * (10 * 1024 * 1024),
             "error: TolvaDevice.Inf is too large: 10485774 bytes, where a configuration file has a few thousand "
             "(at most 1048576 are read): the launcher reads it as missing. Not checked further."),
            ("one_long_line", b"x" * 100000,
             'error: line 1: key "' + "x" * 60 + '..." (100000 characters) stands before any section: the launcher ignores it.'),
            ("a_folder", None, "error: TolvaDevice.Inf is a folder, not a file. The launcher then runs on its defaults: "
                               "camera check forced, VID 0D64, PID 5566, no installer, empty error texts."),
            ("unreadable", SAMPLE.read_bytes(),
             "error: TolvaDevice.Inf cannot be read (Windows error 5: Access denied). The launcher then runs on its "
             "defaults: camera check forced, VID 0D64, PID 5566, no installer, empty error texts."),
            ("no_drive_folder", None, None),
        ]
        for name, data, expected_line in cases:
            with self.subTest(name):
                folder = self.drive(name, data)
                if name == "a_folder":
                    (folder / "TolvaDevice.Inf").mkdir()
                    (folder / "TolvaDevice.Inf" / "inside.txt").write_text("x")
                if name == "unreadable":
                    (folder / "TolvaDevice.Inf").chmod(0)
                if name == "no_drive_folder":
                    shutil.rmtree(folder)
                    folder = folder.parent / "no_drive_folder" / "TolvaDevice.Inf"
                    expected_line = 'error: "' + self.bed.windows_path(folder) + '" is not a folder.'
                    code, lines = self.check(folder)
                else:
                    code, lines = self.check_unchanged(folder)
                report = "\n".join(lines)
                self.assertEqual(2, code, f"{name}:\n{report}")
                self.assertIn(expected_line, lines, f"{name}:\n{report}")
                self.assertRegex(lines[-1], r"^\d+ errors?, \d+ warnings?\.$", f"{name}: no closing line\n{report}")

    def test_devices_shows_what_the_launcher_sees_on_this_pc(self):
        folder = self.drive("devices", SAMPLE.read_bytes())
        camera = "The camera is connected: the launcher finds it."
        missing = ("The camera is not connected: no device carries VID 0D64, PID 5566, so the launcher shows its "
                   "error box.")
        cases = [("camera", "USB\\VID_0D64&PID_5566\\CAM0001", "disk", 0,
                  ["  disk    USB\\VID_0D64&PID_5566\\CAM0001  <- the camera", camera]),
                 ("another_pid", "USB\\VID_0D64&PID_5567\\CAM0001", "disk", 1,
                  ["  disk    USB\\VID_0D64&PID_5567\\CAM0001  <- PID 5567 here, 5566 in TolvaDevice.Inf", missing]),
                 ("another_vid_on_a_cd_rom", "USB\\VID_0D65&PID_5566\\CD01", "cdrom", 1,
                  ["  CD-ROM  USB\\VID_0D65&PID_5566\\CD01  <- VID 0D65 here, 0D64 in TolvaDevice.Inf", missing]),
                 ("camera_as_cd_rom", "USB\\VID_0D64&PID_5566\\CD01", "cdrom", 0,
                  ["  CD-ROM  USB\\VID_0D64&PID_5566\\CD01  <- the camera", camera]),
                 ("another_makers_disk", "USB\\VID_046D&PID_0825\\OTHER01", "disk", 1,
                  ["  disk    USB\\VID_046D&PID_0825\\OTHER01", missing]),
                 ("no_camera_disk", None, None, 1, ["No disk or CD-ROM drive is present.", missing])]
        for name, disk, kind, code, tail in cases:
            with self.subTest(name):
                if disk:
                    self.bed.add_disk(disk, kind)
                try:
                    found, lines = self.check_unchanged(folder, "--devices")
                finally:
                    if disk:
                        self.bed.remove_disk(disk, kind)
                self.assertEqual(code, found, "\n".join(lines))
                self.assertEqual("The camera in TolvaDevice.Inf: VID 0D64, PID 5566.", lines[0])
                self.assertEqual(tail, lines[-2:], "\n".join(lines))

    def test_vid_pid_as_the_launcher_reads_them(self):
        for name, config, expected in [("sample", SAMPLE.read_bytes(), "0D64 5566"),
                                       ("own_pid", "[Device]\r\nPID=5567\r\nVID=abcd\r\n".encode("utf-16"), "abcd 5567"),
                                       ("no_file", None, "0D64 5566")]:
            with self.subTest(name):
                code, lines = self.check_unchanged(self.drive(name, config), "--vid-pid")
                # The answer, and the line that tells it whole.
                self.assertEqual((0, [expected, "checkdrive: done"]), (code, lines))

    def test_wrong_use_shows_the_usage(self):
        for name, arguments in [("none", []), ("two_folders", ["Z:\\", "Z:\\"]), ("unknown_option", ["--fix"])]:
            with self.subTest(name):
                result = self.bed.wine(CHECKDRIVE, *arguments, errors="strict")
                self.assertEqual(2, result.returncode, name)
                self.assertTrue(result.stdout.startswith(
                    "usage: checkdrive [--show | --installer-path | --app-name | --vid-pid | --devices] FOLDER"), name)


if __name__ == "__main__":
    unittest.main()
