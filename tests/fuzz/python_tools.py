#!/usr/bin/env python3
"""The project's Python tools that read files anyone can craft, under a mutation loop of their
own (scripts/internal/fuzz runs it):

  pe_image     pe_image.py's reading of a program's version resource, in this process: an input
               that runs over 10 s is stopped by an alarm, and the process's address space is
               bound to 512 MB
  drive_image  drive_image.py read, a run of the script per image with its real tools (xorriso,
               mtools), each within 10 s and 512 MB

An input is a finding when its run crashes (an exception other than the tool's own refusal, a
traceback, an exit code the tool does not give), runs over 10 s or takes over 512 MB. Each finding
is kept in the corpus folder as finding-HASH (gzip-compressed for an image), where the next run
replays it.

Usage: python_tools.py run HARNESS --seconds S --corpus DIR --work DIR --seed N
       python_tools.py replay HARNESS --work DIR FILE...
Prints "inputs N", "findings N" and "slowest MS"; exit 1 when there was a finding.
"""
import argparse
import gzip
import hashlib
import random
import resource
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import pe_image  # noqa: E402

SECONDS = 10
MEMORY = 512 << 20
# What one image's read may write, file by file: a crafted image can claim files of any size.
FILE_BYTES = 64 << 20


class Overrun(Exception):
    """An input ran over its time."""


def on_alarm(signum, frame):
    raise Overrun()


def read_version(data):
    """None when pe_image read the input or refused it as it should; else what went wrong."""
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(SECONDS)
    try:
        pe_image.PeFile(data).version_info()
    except ValueError:
        pass
    except Overrun:
        return f"ran over {SECONDS} s"
    except MemoryError:
        return f"took over {MEMORY >> 20} MB"
    except Exception as failure:  # noqa: BLE001 - every other exception is the finding itself
        return f"{type(failure).__name__}: {failure}"
    finally:
        signal.alarm(0)
    return None


def bounded():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_BYTES, FILE_BYTES))


def read_image(data, work):
    """None when drive_image.py read the image or refused it; else what went wrong."""
    image, out = work / "image", work / "out"
    image.write_bytes(data)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    try:
        result = subprocess.run([sys.executable, str(ROOT / "scripts" / "internal" / "drive_image.py"), "read", str(image),
                                 str(out)], capture_output=True, text=True, errors="replace", timeout=SECONDS,
                                preexec_fn=bounded)
    except subprocess.TimeoutExpired:
        return f"ran over {SECONDS} s"
    finally:
        subprocess.run(["chmod", "-R", "u+w", str(out)], capture_output=True)
    if "Traceback" in result.stderr or result.returncode not in (0, 1, 2):
        said = result.stderr.strip().splitlines()
        return f"exit code {result.returncode}: {said[-1] if said else ''}"
    return None


def drive_seeds(work):
    """A FAT and an ISO image of a small drive, made by drive_image.py itself."""
    drive = work / "seed-drive"
    shutil.rmtree(drive, ignore_errors=True)
    (drive / "Camera").mkdir(parents=True)
    (drive / "Camera" / "TolvaDevice.Inf").write_bytes("[Device]\r\nCmdName=setup.exe\r\n".encode("utf-16"))
    (drive / "Camera" / "start.exe").write_bytes(b"MZ" + bytes(600))
    (drive / "autorun.inf").write_text("[autorun]\r\nopen=Camera\\start.exe\r\n")
    seeds = []
    for kind, extra in (("fat", ["--size", "64K"]), ("iso", [])):
        made = work / f"seed.{kind}"
        subprocess.run([sys.executable, str(ROOT / "scripts" / "internal" / "drive_image.py"), kind, str(drive), str(made),
                        "--label", "Kamera", "--epoch", "0", *extra], check=True, capture_output=True)
        seeds.append(made.read_bytes())
    return seeds


def load(path):
    data = path.read_bytes()
    return gzip.decompress(data) if path.suffix == ".gz" else data


def mutate(data, rng, other):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        at = rng.randrange(len(data) + 1) if rng.random() < 0.5 or len(data) < 4096 else rng.randrange(4096)
        choice = rng.randrange(7)
        if choice == 0 and data:
            at = min(at, len(data) - 1)
            data[at] ^= 1 << rng.randrange(8)
        elif choice == 1 and len(data) >= 4:
            at = min(at, len(data) - 4)
            data[at:at + 4] = rng.choice([0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]).to_bytes(4, "little")
        elif choice == 2:
            del data[at:at + rng.randint(1, 256)]
        elif choice == 3 and data:
            start = rng.randrange(len(data))
            data[at:at] = data[start:start + rng.randint(1, 256)]
        elif choice == 4 and other:
            start = rng.randrange(len(other))
            data[at:at] = other[start:start + rng.randint(1, 1024)]
        elif choice == 5 and data:
            at = min(at, len(data) - 1)
            data[at] = rng.choice([0, 0xFF, 0x7F, 0x80])
        elif choice == 6 and rng.random() < 0.1:
            del data[rng.randrange(len(data) + 1):]
    return bytes(data)


def keep(corpus, data, harness):
    name = "finding-" + hashlib.sha1(data).hexdigest()[:16] + (".gz" if harness == "drive_image" else "")
    (corpus / name).write_bytes(gzip.compress(data, mtime=0) if harness == "drive_image" else data)
    return corpus / name


def run_one(harness, data, work):
    return read_version(data) if harness == "pe_image" else read_image(data, work)


def main():
    parser = argparse.ArgumentParser(description="Mutation loops of the Python tools that read crafted files.")
    parser.add_argument("command", choices=["run", "replay"])
    parser.add_argument("harness", choices=["pe_image", "drive_image"])
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--corpus", type=Path)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("files", nargs="*", type=Path)
    args = parser.parse_intermixed_args()
    args.work.mkdir(parents=True, exist_ok=True)
    if args.harness == "pe_image":
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))
    inputs = findings = 0
    slowest = 0.0
    if args.command == "replay":
        for path in args.files:
            started = time.monotonic()
            what = run_one(args.harness, load(path), args.work)
            slowest = max(slowest, time.monotonic() - started)
            inputs += 1
            if what:
                findings += 1
                print(f"finding: {path}: {what}", flush=True)
    else:
        rng = random.Random(args.seed)
        seeds = [load(path) for path in sorted(args.corpus.iterdir()) if path.is_file()]
        if args.harness == "drive_image":
            seeds += drive_seeds(args.work)
        deadline = time.monotonic() + args.seconds
        while time.monotonic() < deadline:
            data = mutate(rng.choice(seeds), rng, rng.choice(seeds))
            started = time.monotonic()
            what = run_one(args.harness, data, args.work)
            slowest = max(slowest, time.monotonic() - started)
            inputs += 1
            if what:
                findings += 1
                print(f"finding: {keep(args.corpus, data, args.harness)}: {what}", flush=True)
    print(f"inputs {inputs}")
    print(f"findings {findings}")
    print(f"slowest {slowest * 1000:.0f} ms")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
