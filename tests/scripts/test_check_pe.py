"""scripts/internal/check-pe on the shipped start.exe, on a program with the faults it exists for, on
import tables that miss or misdate what start.exe uses, on copies of start.exe whose header
or manifest lacks what it needs or that are past the size bound; scripts/internal/mark-run-from-swap,
which sets the header's flags."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
CHECKER = ROOT / "scripts" / "internal" / "check-pe"
MARKER = ROOT / "scripts" / "internal" / "mark-run-from-swap"
TABLE = ROOT / "cmake" / "imports.tsv"
LATE_BOUND = ROOT / "src" / "app" / "SystemDlls.cpp"


def check(exe, table_text=None):
    with tempfile.TemporaryDirectory() as scratch:
        table = TABLE
        if table_text is not None:
            table = Path(scratch) / "imports.tsv"
            table.write_text(table_text, encoding="utf-8")
        result = subprocess.run([str(CHECKER), str(exe), str(table), str(LATE_BOUND)], capture_output=True,
                                text=True)
    return result.returncode, result.stderr


def table_rows():
    return TABLE.read_text(encoding="utf-8").splitlines(keepends=True)


sys.path.insert(0, str(ROOT / "scripts"))
from pe_image import RT_MANIFEST, PeFile  # noqa: E402


def launcher_with(change, restamp=True):
    """The built start.exe's bytes after change(PeFile of them); with restamp, its header
    checksum computed anew, so that the change is the copy's only fault."""
    pe = PeFile(bytearray((BUILD / "start.exe").read_bytes()))
    change(pe)
    if restamp:
        pe.data[pe.checksum_at:pe.checksum_at + 4] = pe.computed_checksum().to_bytes(4, "little")
    return pe.data


def without_flags(flags):
    def change(pe):
        pe.data[pe.characteristics_at:pe.characteristics_at + 2] = (pe.characteristics & ~flags).to_bytes(2, "little")
    return change


def manifest_edited(pattern, replacement=None):
    """Edits the manifest resource in place: the text that the pattern matches becomes the
    replacement of the same length, or blanks, so that the resource keeps its size."""
    def change(pe):
        manifest, = pe.resources(RT_MANIFEST, 1)
        text = manifest.decode("utf-8")
        match = re.search(pattern, text, re.DOTALL)
        new = " " * len(match.group()) if replacement is None else replacement
        assert len(new) == len(match.group()), "an edit must keep the manifest's size"
        edited = (text[:match.start()] + new + text[match.end():]).encode("utf-8")
        at = bytes(pe.data).index(manifest)
        pe.data[at:at + len(manifest)] = edited
    return change


class ImportCheck(unittest.TestCase):
    def test_shipped_launcher_passes(self):
        self.assertEqual((0, ""), check(BUILD / "start.exe"))

    def test_program_built_with_the_posix_runtime_and_shell32_fails(self):
        regression = BUILD / "tests" / "import_regression.exe"
        code, errors = check(regression)
        self.assertEqual(1, code)
        self.assertIn("imports shell32.dll statically", errors)
        self.assertIn("kernel32.dll!GetTickCount64, which the import table does not list", errors)
        code, errors = check(regression, "".join(table_rows()) + "kernel32.dll\tGetTickCount64\tVista\tx\n")
        self.assertIn("kernel32.dll!GetTickCount64, which needs Windows Vista", errors)

    def test_table_that_misses_or_misdates_a_function_fails(self):
        def without(function):
            return "".join(row for row in table_rows() if f"\t{function}\t" not in row)

        def dated(function, version):
            return "".join(row.replace(f"\t{function}\tXP\t", f"\t{function}\t{version}\t")
                           .replace(f"\t{function}\t2000\t", f"\t{function}\t{version}\t") for row in table_rows())

        cases = [
            ("static import missing", without("MessageBoxW"),
             "imports user32.dll!MessageBoxW, which the import table does not list"),
            ("run-time binding missing", without("ShellExecuteExW"),
             "binds at run time shell32.dll!ShellExecuteExW, which the import table does not list"),
            ("static import too new", dated("CreateMutexW", "Vista"),
             "imports kernel32.dll!CreateMutexW, which needs Windows Vista"),
            ("run-time binding too new", dated("CM_Get_Parent", "7"),
             "binds at run time setupapi.dll!CM_Get_Parent, which needs Windows 7"),
        ]
        for name, table, message in cases:
            with self.subTest(name):
                code, errors = check(BUILD / "start.exe", table)
                self.assertEqual(1, code, name)
                self.assertIn(message, errors, name)

    def test_program_that_is_not_a_32_bit_gui_program_fails(self):
        code, errors = check(BUILD / "tests" / "probe.exe")
        self.assertEqual(1, code)
        self.assertIn("not the GUI subsystem", errors)
        self.assertIn("has no manifest (RT_MANIFEST resource 1)", errors)

    def test_program_for_a_later_subsystem_version_fails(self):
        data = bytearray((BUILD / "start.exe").read_bytes())
        optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
        struct.pack_into("<HH", data, optional + 48, 6, 0)
        with tempfile.TemporaryDirectory() as scratch:
            later = Path(scratch) / "start.exe"
            later.write_bytes(data)
            code, errors = check(later)
        self.assertEqual(1, code)
        self.assertIn("asks for subsystem version 6.0, which Windows XP's loader refuses", errors)


BOUND = 128 * 1024


def counted_size(pe):
    """The file's bytes besides its resources, as the bound counts them."""
    return len(pe.data) - sum(size for name, _, size in pe.file_sections() if name == ".rsrc")


def grown_last_section(extra):
    """The last section in the file grows by EXTRA bytes to come out EXTRA past the bound, as
    code that the linker adds would make it."""
    def change(pe):
        name, offset, size = pe.file_sections()[-1]
        assert offset + size == len(pe.data), f"{name} is not at the end of start.exe"
        grown = BOUND - counted_size(pe) + extra
        header = pe.section_headers[-1]
        struct.pack_into("<I", pe.data, header + 16, size + grown)
        pe.data.extend(bytes(grown))
    return change


def appended(extra):
    """Bytes after the last section, to come out EXTRA past the bound (or short of it)."""
    def change(pe):
        pe.data.extend(bytes(BOUND - counted_size(pe) + extra))
    return change


class SizeBound(unittest.TestCase):
    def test_copy_past_the_bound_fails_listing_its_sections(self):
        cases = [
            ("a section past the bound", launcher_with(grown_last_section(512)), 1,
             [f"is {BOUND + 512:,} bytes besides its resources", f"more than the bound of {BOUND:,}: headers ",
              ".text ", ".reloc ", ".rsrc "]),
            ("one byte after the sections past the bound", launcher_with(appended(1)), 1,
             [f"is {BOUND + 1:,} bytes besides its resources", "after the last section "]),
            ("exactly the bound", launcher_with(appended(0)), 0, []),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for name, data, expected_code, messages in cases:
                with self.subTest(name):
                    copy = Path(scratch) / "start.exe"
                    copy.write_bytes(data)
                    code, errors = check(copy)
                    self.assertEqual(expected_code, code, f"{name}:\n{errors}")
                    for message in messages:
                        self.assertIn(message, errors, name)
                    self.assertEqual(expected_code, len(errors.splitlines()), f"{name}: other faults:\n{errors}")


class HeaderAndManifest(unittest.TestCase):
    def test_copy_missing_a_flag_or_a_manifest_entry_fails_naming_it(self):
        cases = [
            ("no removable run-from-swap", launcher_with(without_flags(0x0400)),
             "its file header lacks IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP"),
            ("no network run-from-swap", launcher_with(without_flags(0x0800)),
             "its file header lacks IMAGE_FILE_NET_RUN_FROM_SWAP"),
            ("checksum not the file's", launcher_with(
                lambda pe: struct.pack_into("<I", pe.data, pe.checksum_at, pe.checksum + 1), restamp=False),
             "its header checksum is "),
            ("no Common Controls dependency", launcher_with(manifest_edited(r"<dependency>.*</dependency>")),
             "its manifest lacks the dependency on Microsoft.Windows.Common-Controls version 6.0.0.0"),
            ("Common Controls 5", launcher_with(manifest_edited(r'"6\.0\.0\.0"', '"5.8.0.0"')),
             'dependency on Microsoft.Windows.Common-Controls has version="5.8.0.0", must be "6.0.0.0"'),
            ("Common Controls of another publisher", launcher_with(manifest_edited(r"6595b641", "00000000")),
             'has publicKeyToken="0000000044ccf1df", must be "6595b64144ccf1df"'),
            ("no asInvoker", launcher_with(manifest_edited(r"<requestedExecutionLevel[^>]*>")),
             "its manifest does not ask to run asInvoker"),
            ("no per-monitor awareness", launcher_with(manifest_edited(r"<dpiAwareness .*</dpiAwareness>")),
             "its manifest's dpiAwareness is missing, must be \"PerMonitorV2, PerMonitor\""),
            ("system awareness alone", launcher_with(manifest_edited(r">true/pm<", ">true   <")),
             "its manifest's dpiAware is 'true', must be \"true/pm\""),
            ("not well-formed", launcher_with(manifest_edited(r"</trustInfo>")),
             "its manifest is not well-formed XML (mismatched tag"),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for name, data, message in cases:
                with self.subTest(name):
                    copy = Path(scratch) / "start.exe"
                    copy.write_bytes(data)
                    code, errors = check(copy)
                    self.assertEqual(1, code, name)
                    self.assertIn(message, errors, name)
                    self.assertEqual(1, len(errors.splitlines()), f"{name}: the copy has other faults:\n{errors}")

    def test_checksum_is_the_one_the_linker_computes(self):
        # The linker fills in the checksum of the drive checker, which is not marked afterwards.
        checker = PeFile((BUILD / "checkdrive.exe").read_bytes())
        self.assertNotEqual(0, checker.checksum)
        self.assertEqual(checker.checksum, checker.computed_checksum())

    def test_marking_a_linked_launcher_gives_the_built_file(self):
        with tempfile.TemporaryDirectory() as scratch:
            linked = Path(scratch) / "start.exe"
            linked.write_bytes(launcher_with(without_flags(0x0C00)))
            subprocess.run([str(MARKER), str(linked)], check=True)
            self.assertTrue(linked.read_bytes() == (BUILD / "start.exe").read_bytes(),
                            "marking does not give back the built start.exe")


if __name__ == "__main__":
    unittest.main()
