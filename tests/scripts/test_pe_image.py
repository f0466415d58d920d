"""scripts/pe_image.py: the header checksum as Windows' CheckSumMappedFile computes it, at the
edge where the file's words add up to a multiple of 0xFFFF; and `version` on files that anyone
can craft, which it refuses in a line, within a time and memory bound."""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
sys.path.insert(0, str(ROOT / "scripts"))
import pe_image  # noqa: E402

# What one run of `version` may take, on any of the files below.
SECONDS = 10
MEMORY = 256 << 20

PE_AT = 0x40
CHECKSUM_AT = PE_AT + 24 + 64


def headers(free_word, checksum):
    """The smallest file that PeFile reads: a 32-bit program's headers without sections, with
    a word of its own choosing at the end and the given checksum field."""
    data = bytearray(PE_AT + 24 + 224 + 2)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, PE_AT)
    data[PE_AT:PE_AT + 4] = b"PE\0\0"
    struct.pack_into("<HHH", data, PE_AT + 4, 0x14C, 0, 0)
    struct.pack_into("<H", data, PE_AT + 20, 224)
    struct.pack_into("<H", data, PE_AT + 24, 0x10B)
    struct.pack_into("<H", data, len(data) - 2, free_word)
    struct.pack_into("<I", data, CHECKSUM_AT, checksum)
    return data


def words_sum(free_word):
    data = headers(free_word, 0)
    return sum(struct.unpack(f"<{len(data) // 2}H", data))


class Checksum(unittest.TestCase):
    def test_windows_folding_at_the_edge_and_beside_it(self):
        # The free word that makes the words (checksum field zero) add up to 0xFFFF exactly.
        edge = 0xFFFF - words_sum(0)
        self.assertTrue(0 < edge < 0xFFFF)
        length = len(headers(0, 0))
        cases = [
            # name, free word, checksum field, Windows' checksum
            ("the edge, field zero: the sum stays 0xFFFF", edge, 0, length + 0xFFFF),
            ("the edge, field set: the borrow leaves 0", edge, length + 0xFFFF, length),
            ("the edge, another field: 0 all the same", edge, 0x12345678, length),
            ("beside the edge, field zero", edge + 1, 0, length + 1),
            ("beside the edge, field set: the field does not count", edge + 1, 0x0001FFFF, length + 1),
        ]
        for name, free_word, field, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, pe_image.PeFile(headers(free_word, field)).computed_checksum(), name)


def start_exe():
    """The built start.exe's bytes and the offsets of its version resource's first two blocks
    (the resource itself, then StringFileInfo)."""
    data = bytearray((BUILD / "start.exe").read_bytes())
    root = data.find("VS_VERSION_INFO".encode("utf-16-le")) - 6
    strings = data.find("StringFileInfo".encode("utf-16-le")) - 6
    assert 0 < root < strings
    return data, root, strings


def key_without_end(data, root, strings):
    """No zero character from the resource's key to the file's end."""
    data[root + 6:] = b"A" * (len(data) - root - 6)


def child_of_length_zero(data, root, strings):
    struct.pack_into("<H", data, strings, 0)


def lengths_beyond_their_parent(data, root, strings):
    struct.pack_into("<H", data, strings, 0xFFFF)


def value_beyond_its_block(data, root, strings):
    struct.pack_into("<H", data, root + 2, 0xFFFF)


def no_fixed_information(data, root, strings):
    struct.pack_into("<H", data, root + 2, 0)


def resource_beyond_the_file(data, root, strings):
    """The resource's data entry says it is larger than the file. The entry is found by the
    resource's address and size together: its size alone can occur earlier, in the code."""
    address = next(rva + root - raw for rva, size, raw in pe_image.PeFile(bytes(data)).sections
                   if raw <= root < raw + size)
    entry = data.find(struct.pack("<II", address, struct.unpack_from("<H", data, root)[0]))
    assert entry > 0
    struct.pack_into("<I", data, entry + 4, 0x7FFFFFF0)


class Version(unittest.TestCase):
    def version(self, data):
        with tempfile.NamedTemporaryFile(suffix=".exe") as program:
            program.write(data)
            program.flush()
            started = time.monotonic()
            result = subprocess.run([sys.executable, str(ROOT / "scripts" / "pe_image.py"), "version", program.name],
                                    capture_output=True, text=True, timeout=SECONDS,
                                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY)))
            return result, time.monotonic() - started

    def test_reads_the_built_programs(self):
        for name in ("start.exe", "checkdrive.exe"):
            result, _ = self.version((BUILD / name).read_bytes())
            self.assertEqual(0, result.returncode, result.stderr)
            self.assertRegex(result.stdout, r"^version \d+\.\d+\.\d+\.\d+\ncommit \S+\n$", name)

    def test_refuses_crafted_files_in_a_line(self):
        # Each hung (the first two), grew without bound or ended in a traceback before.
        cases = [key_without_end, child_of_length_zero, lengths_beyond_their_parent, value_beyond_its_block,
                 no_fixed_information, resource_beyond_the_file]
        for case in cases:
            with self.subTest(case.__name__):
                data, root, strings = start_exe()
                case(data, root, strings)
                result, seconds = self.version(bytes(data))
                self.assertEqual(1, result.returncode, result.stdout)
                self.assertEqual(1, len(result.stderr.splitlines()), result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertLess(seconds, SECONDS)
        for name, data in [("two bytes", b"MZ"), ("empty", b""), ("headers beyond the file", b"MZ" + b"\xff" * 62),
                           ("too large", b"MZ" + bytes(pe_image.PROGRAM_BOUND))]:
            with self.subTest(name):
                result, _ = self.version(data)
                self.assertEqual(1, result.returncode)
                self.assertEqual(1, len(result.stderr.splitlines()), result.stderr)
                self.assertNotIn("Traceback", result.stderr)


if __name__ == "__main__":
    unittest.main()
