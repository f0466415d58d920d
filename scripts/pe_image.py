"""What the build reads and writes in a Windows program's headers and resources, taken from the
file's bytes with the standard library alone (scripts/internal/check-pe, scripts/internal/mark-run-from-swap,
scripts/package).

Usage: pe_image.py version PROGRAM
    prints the program's version and the commit it was built from, as its version resource
    holds them: "version 1.0.0.0" and "commit <SourceRevision>", one a line; exit 1 with the
    cause when the file has no version resource or is no program that can be read

A file that anyone can craft (a maker's launcher, an installed application) is read within its
bounds: every offset and length is checked against what is there before it is used, each walk
moves forward, and reading costs time linear in the file. What does not hold raises ValueError.
"""
import argparse
import struct
import sys

# File header characteristics: copy the image to the page file before running it when it lies
# on removable media or on the network, so that no page is read from there later.
RUN_FROM_SWAP_FLAGS = {
    "IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP": 0x0400,
    "IMAGE_FILE_NET_RUN_FROM_SWAP": 0x0800,
}
RT_MANIFEST = 24
RT_VERSION = 16
VS_VERSION_INFO = 1
# A program of this kit is a few MiB at most (start.exe with a large splash picture, the
# checker); `version` reads no file larger.
PROGRAM_BOUND = 64 << 20
# A version resource's blocks: the resource, StringFileInfo or VarFileInfo, a string table, a
# string; none goes deeper.
VERSION_DEPTH = 4
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


class PeFile:
    """The headers of a PE file held in a bytes or bytearray object."""

    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise ValueError("not a Windows program")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine = self.u16(pe + 4)
        self.characteristics_at = pe + 22
        sections, optional_size = self.u16(pe + 6), self.u16(pe + 20)
        optional = pe + 24
        self.magic = self.u16(optional)
        self.checksum_at = optional + 64
        self.subsystem = self.u16(optional + 68)
        self.subsystem_version = (self.u16(optional + 48), self.u16(optional + 50))
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.import_rva = self.u32(directories + 8)
        self.resource_rva = self.u32(directories + 16)
        self.headers_size = self.u32(optional + 60)
        table = optional + optional_size
        self.section_headers = range(table, table + 40 * sections, 40)
        self.sections = [(self.u32(at + 12), max(self.u32(at + 8), self.u32(at + 16)), self.u32(at + 20))
                         for at in self.section_headers]

    def u16(self, offset):
        return self.unpack("<H", offset)[0]

    def u32(self, offset):
        return self.unpack("<I", offset)[0]

    def unpack(self, layout, offset):
        if not 0 <= offset <= len(self.data) - struct.calcsize(layout):
            raise ValueError(f"the file ends before what it names at offset {offset:#x}")
        return struct.unpack_from(layout, self.data, offset)

    @property
    def characteristics(self):
        return self.u16(self.characteristics_at)

    @property
    def checksum(self):
        return self.u32(self.checksum_at)

    def computed_checksum(self):
        """The optional header's checksum as Windows' CheckSumMappedFile computes it: the file's
        16-bit words, the checksum field as it is, added with end-around carry; the field's two
        words then taken off again, each with a borrow; plus the file's length. Where the sum
        is a multiple of 0xFFFF, a field that is not zero leaves 0 (a zero field 0xFFFF)."""
        data = bytes(self.data)
        if len(data) % 2:
            data += b"\0"
        total = sum(struct.unpack(f"<{len(data) // 2}H", data))
        while total > 0xFFFF:
            total = (total & 0xFFFF) + (total >> 16)
        for word in (self.checksum & 0xFFFF, self.checksum >> 16):
            total = (total - word - (total < word)) & 0xFFFF
        return total + len(self.data)

    def file_sections(self):
        """(name, offset, size) of each section's bytes in the file, in the section table's order."""
        return [(bytes(self.data[at:at + 8]).rstrip(b"\0").decode("ascii"), self.u32(at + 20), self.u32(at + 16))
                for at in self.section_headers]

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def text(self, rva):
        start = self.offset(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise ValueError(f"the text at address {rva:#x} has no end")
        return bytes(self.data[start:end]).decode("ascii", errors="replace")

    def imports(self):
        """(dll, function) pairs of the import table; "#N" for an import by ordinal."""
        found = []
        descriptor = self.offset(self.import_rva) if self.import_rva else None
        while descriptor is not None and any(self.data[descriptor:descriptor + 20]):
            names_rva = self.u32(descriptor) or self.u32(descriptor + 16)
            dll = self.text(self.u32(descriptor + 12)).lower()
            entry = self.offset(names_rva)
            while self.u32(entry):
                value = self.u32(entry)
                found.append((dll, f"#{value & 0xFFFF}" if value & 0x80000000 else self.text(value + 2)))
                entry += 4
            descriptor += 20
        return found

    def resources(self, type_id, name_id, most=None):
        """The data of the resource of that numeric type and name, in each of its languages (the
        first `most` of them when given)."""
        if not self.resource_rva:
            return []
        root = self.offset(self.resource_rva)

        def entries(directory):
            """(id, offset from the root, is a directory) of a directory's numbered entries."""
            named, numbered = self.u16(directory + 12), self.u16(directory + 14)
            first = directory + 16 + 8 * named
            for at in range(first, first + 8 * numbered, 8):
                target = self.u32(at + 4)
                yield self.u32(at), target & 0x7FFFFFFF, bool(target & 0x80000000)

        # Only the first entry of the type, and in it of the name, as Windows finds one: a crafted
        # file that repeats them in every directory would otherwise multiply the work.
        found = []
        for type_entry, types, _ in entries(root):
            if type_entry != type_id:
                continue
            for name_entry, languages, _ in entries(root + types):
                if name_entry != name_id:
                    continue
                for _, leaf, is_directory in entries(root + languages):
                    if not is_directory:
                        rva, size = self.u32(root + leaf), self.u32(root + leaf + 4)
                        start = self.offset(rva)
                        if size > len(self.data) - start:
                            raise ValueError(f"a resource of {size} bytes at address {rva:#x} runs past the file's end")
                        found.append(bytes(self.data[start:start + size]))
                        if len(found) == most:
                            break
                return found
        return found

    def version_info(self):
        """The version resource: its fixed file version ("1.0.0.0") and the strings of its first
        string table by name; None for a program without one."""
        found = self.resources(RT_VERSION, VS_VERSION_INFO, most=1)
        if not found:
            return None
        data = found[0]

        def node(at, end, depth):
            """(key, value, children) of the version block at that offset, which must lie within
            its parent's end: a length, the value's length (in characters for a text), its kind,
            the key, then the value and the children, each on a 4-byte boundary."""
            if depth == VERSION_DEPTH:
                raise ValueError(f"the version resource has blocks nested deeper than {VERSION_DEPTH}")
            if at + 6 > end:
                raise ValueError(f"a version block at offset {at:#x} runs past its parent")
            length, value_length, is_text = struct.unpack_from("<3H", data, at)
            if length < 6 or at + length > end:
                raise ValueError(f"the version block at offset {at:#x} has a length of {length}, which does not fit "
                                 "in its parent")
            block_end = at + length
            key_end = at + 6
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
                if key_end + 2 > block_end:
                    raise ValueError(f"the key of the version block at offset {at:#x} has no end within it")
            value_at = (key_end + 5) & ~3
            value_end = value_at + (value_length * 2 if is_text else value_length)
            if value_end > block_end:
                raise ValueError(f"the value of the version block at offset {at:#x} runs past the block")
            children, child = [], (value_end + 3) & ~3
            while child + 6 <= block_end:
                children.append(node(child, block_end, depth + 1))
                # A child's length is at least 6: each step moves forward.
                child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
            key = data[at + 6:key_end].decode("utf-16-le", errors="replace")
            return key, data[value_at:value_end], children

        _, fixed, blocks = node(0, len(data), 0)
        if len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != VS_FIXEDFILEINFO_SIGNATURE:
            raise ValueError("the version resource has no fixed file information")
        file_ms, file_ls = struct.unpack_from("<2I", fixed, 8)
        version = f"{file_ms >> 16}.{file_ms & 0xFFFF}.{file_ls >> 16}.{file_ls & 0xFFFF}"
        tables = [table for key, _, children in blocks if key == "StringFileInfo" for table in children]
        strings = {key: value.decode("utf-16-le", errors="replace").rstrip("\0")
                   for key, value, _ in (tables[0][2] if tables else [])}
        return version, strings


def main():
    parser = argparse.ArgumentParser(description="Reads a Windows program's version resource.")
    parser.add_argument("command", choices=["version"])
    parser.add_argument("program")
    args = parser.parse_args()
    try:
        with open(args.program, "rb") as program:
            data = program.read(PROGRAM_BOUND + 1)
        if len(data) > PROGRAM_BOUND:
            raise ValueError(f"larger than {PROGRAM_BOUND} bytes, more than a program of the kit can be")
        info = PeFile(data).version_info()
    except (OSError, ValueError) as failure:
        print(f"{args.program}: {failure}", file=sys.stderr)
        return 1
    if info is None:
        print(f"{args.program} has no version resource", file=sys.stderr)
        return 1
    version, strings = info
    print(f"version {version}")
    print(f"commit {strings.get('SourceRevision', 'unknown')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
