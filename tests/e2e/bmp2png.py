"""Turns the probe's 32-bit top-down BMP screenshots into PNG files (standard library only)."""
import struct
import sys
import zlib
from pathlib import Path


def bmp_to_png(bmp_path, png_path):
    data = Path(bmp_path).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    height = abs(height)
    # BGRX pixels to RGB by slices, a plane at a time: a loop over the pixels took about a second
    # for a whole screen here, and about eight seconds where Python runs emulated.
    pixels = memoryview(data)[offset:offset + 4 * width * height]
    rgb = bytearray(3 * width * height)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
    stride = 3 * width
    # Each row starts with its filter type, 0 (none).
    rows = bytearray(height * (stride + 1))
    for y in range(height):
        rows[y * (stride + 1) + 1:(y + 1) * (stride + 1)] = rgb[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(png_path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                               chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    bmp_to_png(sys.argv[1], sys.argv[2])
