"""scripts/check-bitmaps against broken bitmaps made here and the launcher's own two."""
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECKER = ROOT / "scripts" / "check-bitmaps"


def bmp(width=546, height=350, bits=24, compression=0):
    """A BMP file whose headers and pixel bytes agree, whatever the format."""
    colours = 256 if bits <= 8 else 0
    pixels = bytes((width * bits + 31) // 32 * 4 * height)
    offset = 14 + 40 + 4 * colours
    return (struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                        len(pixels), 2835, 2835, colours, 0) +
            bytes(4 * colours) + pixels)


def with_size_field(data, size):
    return data[:2] + struct.pack("<I", size) + data[6:]


def run_checker(*args):
    return subprocess.run([str(CHECKER), *map(str, args)], capture_output=True, text=True)


class CheckBitmapsTest(unittest.TestCase):
    def test_broken_bitmaps_are_rejected_with_their_reason(self):
        good = bmp()
        cases = [
            ("wrong width", bmp(width=545), "width 545, must be 546"),
            ("wrong height", bmp(height=349), "height 349, must be 350"),
            ("32-bit", bmp(bits=32), "32 bits per pixel, must be 24"),
            ("8-bit", bmp(bits=8), "8 bits per pixel, must be 24"),
            ("RLE-compressed", bmp(bits=8, compression=1), "compressed (BI_RLE8)"),
            ("truncated", good[:len(good) // 2], "but its header says 574054"),
            ("truncated, size field patched",
             with_size_field(good[:-1000], len(good) - 1000), "pixels run 1000 bytes past the end"),
            ("not a BMP", b"\x89PNG\r\n\x1a\n" + bytes(100), "not a BMP file"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, data, reason in cases:
                with self.subTest(case=name):
                    path = Path(folder) / "picture.bmp"
                    path.write_bytes(data)
                    result = run_checker(path, "546x350")
                    self.assertEqual(result.returncode, 1, "%s: accepted" % name)
                    named = [line for line in result.stderr.splitlines()
                             if line.startswith("check-bitmaps: %s: " % path)]
                    self.assertTrue(any(reason in line for line in named),
                                    "%s: wanted %r, got %r" % (name, reason, result.stderr))

    def test_the_launchers_bitmaps_are_accepted(self):
        result = run_checker(ROOT / "res" / "background.bmp", "546x350",
                             ROOT / "res" / "block.bmp", "75x12")
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_larger_picture_is_taken_at_twice_the_size_alone(self):
        # The size the build asks of res/background-large.bmp: twice the picture's both ways,
        # so that the aspect ratio is the picture's too.
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "background-large.bmp"
            for width, height, reason in [(1092, 700, ""), (1092, 728, "height 728, must be 700"),
                                          (1638, 1050, "width 1638, must be 1092")]:
                with self.subTest(size=f"{width}x{height}"):
                    path.write_bytes(bmp(width, height))
                    result = run_checker(path, "1092x700")
                    self.assertEqual(1 if reason else 0, result.returncode, result.stderr)
                    self.assertIn(reason, result.stderr)


if __name__ == "__main__":
    unittest.main()
