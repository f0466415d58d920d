#!/usr/bin/env python3
"""The camera drive as the camera carries it: an ISO 9660 image (a CD-ROM drive) or a FAT
file system image (a removable disk), made from a drive folder with Debian's own tools, the
same bytes from the same inputs; and what Windows reads from such an image, made here or
elsewhere.

Usage:
  drive_image.py check [--size SIZE] {iso,fat} NAME...
      refuses (exit 2) a name below the drive's root that the image cannot carry as written,
      a --size that is no size or outside what a FAT image can be, or an image whose tools
      are missing; before anything is made
  drive_image.py iso DRIVE OUT --label TEXT --epoch SECONDS
  drive_image.py fat DRIVE OUT --size SIZE --label TEXT --epoch SECONDS
      makes the image OUT from the folder DRIVE; exit 1 with the cause when it cannot (a drive
      that does not fit names the smallest --size that it fits into)
  drive_image.py read IMAGE FOLDER [--short-names FILE]
      copies into the empty FOLDER what Windows reads from IMAGE, by the names it shows, and
      prints which file system it read; the image is only read. With --short-names, writes
      into FILE the 8.3 name of each entry of a FAT image whose 8.3 name is not its long name,
      by which Windows finds it too (UTF-16LE with a byte order mark, a line PATH<tab>SHORT,
      PATH below the drive with backslashes): the checker judges the files by both
  drive_image.py causes FOLDER REPORT
      prints the error findings for the files that the launcher and Windows look for and
      that a folder read from an image holds only under a short (8.3) name
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unicodedata
from datetime import datetime, timezone
from pathlib import Path

SECTOR = 2048
JOLIET_NAME = 64  # characters of a Joliet name, the limit Windows reads
ISO_LABEL = 32  # d-characters of the primary volume identifier
FAT_LABEL = 11
FAT_NAME = 255
# What a name may not contain: Windows' file names on FAT, and Joliet's own list.
FAT_FORBIDDEN = set('"*/:<>?\\|')
JOLIET_FORBIDDEN = set("*/:;?\\")
# What a FAT volume label may not contain besides these: Windows' label command refuses them.
FAT_LABEL_FORBIDDEN = set('"*+,./:;<=>?[\\]|')
# The serial number of every FAT image made here: a fixed one, so that the bytes are the same.
FAT_SERIAL = "54C0CA4D"
# Each image's tools, with the Debian package that brings each.
TOOLS = {"iso": {"xorriso": "xorriso"},
         "fat": {"mkfs.fat": "dosfstools", "mcopy": "mtools", "mmd": "mtools", "mdir": "mtools", "minfo": "mtools"}}
SIZE = re.compile(r"^([1-9][0-9]*)([KMG])$")
# What a FAT image can be, in KiB: mkfs.fat makes none smaller; FAT32 with 512-byte sectors
# ends at 2 TiB, of which mtools reads a volume of 2047G whole.
FAT_SMALLEST = 50
FAT_LARGEST = 2047 << 20


class Refused(Exception):
    """A refusal, in the words the user reads."""


class NotAnImage(Refused):
    """A file given as an image that is none: wrong use, as a folder that is not there."""


def need(kind):
    for tool, package in TOOLS[kind].items():
        if not shutil.which(tool):
            raise Refused(f"{tool} is not installed: it comes with Debian's package {package} (scripts/setup {package})")


def run(*command, env=None):
    # The tools print what an image holds in the image's own code page (a FAT label that Windows
    # wrote in code page 850, an ISO label in Latin-1): a byte that is no UTF-8 stays a mark.
    return subprocess.run(command, check=True, capture_output=True, text=True, errors="replace",
                          env=dict(os.environ, **(env or {}))).stdout


def kib(size):
    """The size in KiB of a SIZE such as 1440K, 64M or 2G."""
    match = SIZE.match(size)
    if not match:
        raise Refused(f"--size takes a size in KiB, MiB or GiB, such as 1440K, 64M or 2G: not {size}")
    value = int(match[1]) << {"K": 0, "M": 10, "G": 20}[match[2]]
    if not FAT_SMALLEST <= value <= FAT_LARGEST:
        raise Refused(f"--size {size} is outside what a FAT image can be: from {size_text(FAT_SMALLEST)} to "
                      f"{size_text(FAT_LARGEST)}")
    return value


def size_text(kib_count):
    """A size in KiB as --size takes it: in G or M where it is whole ones, else in K."""
    for unit, shift in (("G", 20), ("M", 10)):
        if kib_count % (1 << shift) == 0:
            return f"{kib_count >> shift}{unit}"
    return f"{kib_count}K"


def name_refusal(kind, path):
    """Why the image of that kind cannot carry the path (folders and file, separated by /) as
    written; None when it can."""
    for part in path.split("/"):
        where = f"{path}: {part}" if part != path else part
        if kind == "iso":
            if len(part) > JOLIET_NAME:
                return f"{where} has {len(part)} characters, more than the {JOLIET_NAME} of a Joliet name"
            bad = sorted(set(part) & JOLIET_FORBIDDEN)
        else:
            if len(part) > FAT_NAME:
                return f"{where} has {len(part)} characters, more than the {FAT_NAME} of a FAT name"
            bad = sorted(set(part) & FAT_FORBIDDEN)
        if bad or any(ord(c) < 32 for c in part):
            shown = " ".join(bad) or "a control character"
            return f"{where} holds {shown}, which {'Joliet' if kind == 'iso' else 'FAT'} does not allow in a name"
    return None


def ascii_upper(text):
    """Upper-case ASCII, accents taken off (ü gives U)."""
    plain = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()
    return plain.upper()


def iso_label(label):
    """The primary volume identifier: upper-case d-characters (A-Z, 0-9, _), 32 at most."""
    return re.sub(r"[^A-Z0-9_]", "_", ascii_upper(label))[:ISO_LABEL]


def fat_label(label):
    """The FAT volume label as Windows shows it: upper case, 11 characters, without the
    characters a label may not hold."""
    text = "".join("_" if c in FAT_LABEL_FORBIDDEN or ord(c) < 32 else c for c in ascii_upper(label))
    return text[:FAT_LABEL].rstrip() or "NO NAME"


def files_of(drive):
    """The drive's folders and files, sorted, as paths below it: the same order on every file
    system, so that the image's directories come out the same."""
    return sorted(drive.rglob("*"), key=lambda p: p.relative_to(drive).parts)


def make_iso(drive, out, label, epoch):
    need("iso")
    stamp = datetime.fromtimestamp(epoch, timezone.utc).strftime("%Y%m%d%H%M%S00")
    # -V is written into both descriptors; Joliet's takes its first 16 characters (UCS-2 in
    # 32 bytes).
    run("xorriso", "-as", "mkisofs", "-quiet", "-J", "-R", "-V", label[:ISO_LABEL] or "CAMERA",
        "--modification-date=" + stamp, "--set_all_file_dates", stamp, "-o", str(out), str(drive),
        env={"SOURCE_DATE_EPOCH": str(epoch), "TZ": "UTC"})
    # The primary descriptor's identifier must be d-characters: what Windows shows of an
    # image read without Joliet.
    with open(out, "r+b") as image:
        image.seek(16 * SECTOR + 40)
        image.write((iso_label(label) or "CAMERA").ljust(ISO_LABEL).encode("ascii"))


def fat_need(drive, cluster):
    """The bytes that the drive's files and folders take in a FAT file system of that cluster
    size, its root directory aside: each file and each folder whole clusters, a folder's
    entries (., .., and each name with its long-name entries) 32 bytes each."""
    total = 0
    for path in [drive, *files_of(drive)]:
        if path.is_dir():
            if path != drive:
                entries = 2 + sum(1 + (len(child.name) + 12) // 13 for child in path.iterdir())
                total += -(-entries * 32 // cluster) * cluster
        else:
            total += -(-path.stat().st_size // cluster) * cluster
    return total


def new_fat(target, size_kib, label, env):
    """Makes an empty FAT file system of that size in the file target; returns its cluster
    size and its free bytes."""
    Path(target).unlink(missing_ok=True)
    run("mkfs.fat", "-C", "--invariant", "-i", FAT_SERIAL, "-n", fat_label(label), str(target), str(size_kib), env=env)
    info = run("minfo", "-i", str(target), "::", env=env)
    cluster = int(re.search(r"sector size: (\d+)", info)[1]) * int(re.search(r"cluster size: (\d+)", info)[1])
    free = int(re.search(r"([\d ]+) bytes free", run("mdir", "-i", str(target), "::", env=env))[1].replace(" ", ""))
    return cluster, free


def smallest_fat(drive, too_small, target, env):
    """The smallest size in KiB, above too_small, of a FAT image that the drive fits into (the
    cluster size grows with the size, and what the files take with it); None when not even the
    largest image holds it."""
    def fits(size_kib):
        cluster, free = new_fat(target, size_kib, "", env)
        return fat_need(drive, cluster) <= free

    low, high = too_small, too_small
    while True:
        low, high = high, min(high * 2, FAT_LARGEST)
        if fits(high):
            break
        if high == FAT_LARGEST:
            return None
    while high - low > 1:
        middle = (low + high) // 2
        low, high = (low, middle) if fits(middle) else (middle, high)
    return high


def make_fat(drive, out, size, label, epoch):
    need("fat")
    env = {"SOURCE_DATE_EPOCH": str(epoch), "TZ": "UTC", "MTOOLS_SKIP_CHECK": "1"}
    target = f"{out}.part"
    try:
        cluster, free = new_fat(target, kib(size), label, env)
        needed = fat_need(drive, cluster)
        if needed > free:
            smallest = smallest_fat(drive, kib(size), target, env)
            fitting = (f"the smallest --size it fits into is {size_text(smallest)}" if smallest else
                       f"it does not fit even into the largest, {size_text(FAT_LARGEST)}")
            raise Refused(f"the drive does not fit into a FAT image of {size}: it takes {needed} bytes, the image "
                          f"has {free} free, {needed - free} bytes ({-(-(needed - free) // 1024)} KiB) too many; "
                          f"{fitting}")
        for path in files_of(drive):
            inside = "::/" + "/".join(path.relative_to(drive).parts)
            if path.is_dir():
                run("mmd", "-i", target, inside, env=env)
            else:
                run("mcopy", "-m", "-i", target, str(path), inside, env=env)
        os.replace(target, out)
    finally:
        Path(target).unlink(missing_ok=True)


def iso_has_joliet(image):
    """Whether the image has a Joliet tree: a supplementary volume descriptor with one of
    Joliet's three escape sequences."""
    with open(image, "rb") as data:
        for sector in range(16, 64):
            data.seek(sector * SECTOR)
            descriptor = data.read(SECTOR)
            if descriptor[1:6] != b"CD001" or descriptor[0] == 255:
                break
            if descriptor[0] == 2 and descriptor[88:91] in (b"%/@", b"%/C", b"%/E"):
                return True
    return False


def kind_of(image):
    """iso, fat or None, from the image's bytes."""
    with open(image, "rb") as data:
        boot = data.read(512)
        data.seek(16 * SECTOR + 1)
        if data.read(5) == b"CD001":
            return "iso"
    if len(boot) == 512 and boot[510:512] == b"\x55\xaa" and (boot[54:57] == b"FAT" or boot[82:87] == b"FAT32"):
        return "fat"
    return None


def read_image(image, folder):
    kind = kind_of(image)
    if kind is None:
        raise NotAnImage(f"{image} is neither an ISO 9660 image nor a FAT file system image")
    if kind == "iso":
        need("iso")
        joliet = iso_has_joliet(image)
        # Windows reads Joliet where it is, else the ISO 9660 names (without ";1"); never Rock Ridge.
        run("xorriso", "-read_fs", "norock", "-ecma119_map", "stripped", "-joliet_map", "stripped", "-indev",
            str(image), "-osirrox", "on", "-extract", "/", str(folder))
        return ("ISO 9660 with Joliet: the names Windows reads, case kept" if joliet else
                "ISO 9660 without Joliet: Windows reads only its upper-case 8.3 names")
    need("fat")
    env = {"MTOOLS_SKIP_CHECK": "1"}
    fat = re.search(r'disk type="(FAT\d*)', run("minfo", "-i", str(image), "::", env=env))
    run("mcopy", "-s", "-n", "-m", "-i", str(image), "::/*", str(folder), env=env)
    return f"{fat[1] if fat else 'FAT'}: the names Windows reads, long names where it has them"


def fat_short_names(image):
    """(path below the drive, 8.3 name) of each entry of the FAT image whose 8.3 name is not its
    long name, as its directory holds them (mtools shows them)."""
    env = {"MTOOLS_SKIP_CHECK": "1", "LC_ALL": "C.UTF-8"}
    paths = [line.rstrip("/") for line in run("mdir", "-b", "-/", "-a", "-i", str(image), "::/", env=env).splitlines()
             if line.startswith("::/")]
    if not paths:
        return []
    shorts = run("mshortname", "-i", str(image), *paths, env=env).splitlines()
    if len(shorts) != len(paths):
        raise Refused(f"mshortname gave {len(shorts)} 8.3 names for the image's {len(paths)} entries")
    found = []
    for path, short in zip(paths, shorts):
        long_name, short_name = path.rsplit("/", 1)[-1], short.rsplit("/", 1)[-1]
        if short_name.lower() != long_name.lower():
            found.append((path[3:].replace("/", "\\"), short_name))
    return found


def write_short_names(names, target):
    text = "".join(f"{path}\t{short}\n" for path, short in names)
    Path(target).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def short_form(name):
    """The letters and digits of a name's stem and extension, upper case: what an 8.3 name
    keeps of them."""
    stem, _, extension = name.rpartition(".") if "." in name else (name, "", "")
    return re.sub(r"[^A-Z0-9]", "", stem.upper()), re.sub(r"[^A-Z0-9]", "", extension.upper())


def is_short_name_of(short, name):
    """Whether short is an 8.3 name that a tool made of name: TOLVADEV.INF or TOLVAD~1.INF
    of TolvaDevice.Inf."""
    stem, dot, extension = short.rpartition(".") if "." in short else (short, "", "")
    if len(stem) > 8 or len(extension) > 3 or short.upper() != short or short.lower() == name.lower():
        return False
    stem = re.sub(r"~[0-9]+$", "", stem)
    want_stem, want_extension = short_form(name)
    have_stem, have_extension = short_form(stem + dot + extension)
    return bool(have_stem) and want_stem.startswith(have_stem) and want_extension[:3] == have_extension


def find(folder, name):
    """The file of that name in the folder, as Windows finds it (case ignored); None if none."""
    if folder.is_dir():
        for child in folder.iterdir():
            if child.name.lower() == name.lower():
                return child
    return None


def causes(folder, report):
    """(what, short name, who looks, name) for each file that Windows or the launcher looks for
    and finds only under a short name in that place."""
    launcher_folder = folder
    for path in files_of(folder):
        if path.name.lower() == "start.exe":
            launcher_folder = path.parent
            break
    wanted = [("autorun.inf", folder, "Windows looks for", "autorun.inf"),
              ("the launcher", launcher_folder, "it must be", "start.exe"),
              ("the configuration file", launcher_folder, "the launcher looks for", "TolvaDevice.Inf")]
    for match in re.finditer(r'^error: .*CmdName "(.*)": no such file on the drive\.$', report, re.M):
        *parts, name = match[1].split("\\")
        place = launcher_folder
        for part in parts:
            place = find(place, part) or place / part
        wanted.append(("the installer", place, "the launcher looks for", name))
    found = []
    for what, place, who, name in wanted:
        if find(place, name) is None and place.is_dir():
            for child in sorted(place.iterdir()):
                if is_short_name_of(child.name, name):
                    found.append((what, child.name, who, name))
                    break
    return found


def main():
    parser = argparse.ArgumentParser(description="Makes and reads camera drive images.")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser("check")
    check.add_argument("kind", choices=["iso", "fat"])
    check.add_argument("--size")
    check.add_argument("names", nargs="*")
    for kind in ("iso", "fat"):
        make = commands.add_parser(kind)
        make.add_argument("drive", type=Path)
        make.add_argument("out", type=Path)
        make.add_argument("--label", required=True)
        make.add_argument("--epoch", type=int, required=True)
        if kind == "fat":
            make.add_argument("--size", required=True)
    read = commands.add_parser("read")
    read.add_argument("image", type=Path)
    read.add_argument("folder", type=Path)
    read.add_argument("--short-names", type=Path)
    cause = commands.add_parser("causes")
    cause.add_argument("folder", type=Path)
    cause.add_argument("report", type=Path)
    args = parser.parse_args()
    try:
        if args.command == "check":
            need(args.kind)
            if args.kind == "fat":
                kib(args.size or "")
            for name in args.names:
                refusal = name_refusal(args.kind, name)
                if refusal:
                    raise Refused(f"{refusal}: the image cannot carry it as written")
        elif args.command == "iso":
            make_iso(args.drive, args.out, args.label, args.epoch)
        elif args.command == "fat":
            make_fat(args.drive, args.out, args.size, args.label, args.epoch)
        elif args.command == "read":
            print(read_image(args.image, args.folder))
            if args.short_names:
                write_short_names(fat_short_names(args.image) if kind_of(args.image) == "fat" else [],
                                  args.short_names)
        else:
            for what, short, who, name in causes(args.folder, args.report.read_text(encoding="utf-8", errors="replace")):
                print(f"error: {what} is {short} on this image: {who} {name}.")
    except Refused as refusal:
        print(refusal, file=sys.stderr)
        return 2 if args.command == "check" or isinstance(refusal, NotAnImage) else 1
    except subprocess.CalledProcessError as failed:
        # The tool's own last word, as the cause of an image that could not be made or read.
        said = (failed.stderr or "").strip().splitlines()
        doing = "read" if args.command == "read" else "make"
        print(f"{failed.cmd[0]} could not {doing} the image: {said[-1] if said else f'exit code {failed.returncode}'}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
