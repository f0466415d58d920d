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
    rows = []
    for y in range(height):
        row = bytearray(b"\0")
        start = offset + 4 * y * width
        for x in range(width):
            b, g, r = data[start + 4 * x: start + 4 * x + 3]
            row += bytes((r, g, b))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(png_path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                               chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    bmp_to_png(sys.argv[1], sys.argv[2])
