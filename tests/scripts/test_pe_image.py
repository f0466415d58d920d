"""scripts/pe_image.py: the header checksum as Windows' CheckSumMappedFile computes it, at the
edge where the file's words add up to a multiple of 0xFFFF."""
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import pe_image  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
