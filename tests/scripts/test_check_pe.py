"""scripts/check-pe on the shipped start.exe, on a program with the faults it exists for, and on
import tables that miss or misdate what start.exe uses."""
import os
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
CHECKER = ROOT / "scripts" / "check-pe"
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


if __name__ == "__main__":
    unittest.main()
