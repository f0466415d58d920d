"""Two builds of the same sources in two different folders give a byte-identical start.exe,
and it is the file that the build tree holds."""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))


def build_copy(folder):
    """Builds start.exe, as shipped, from a copy of the working tree's sources in the folder."""
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           check=True, capture_output=True, text=True).stdout.split("\0")
    source = folder / "source"
    for name in filter(None, files):
        target = source / name
        if (ROOT / name).is_file():
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ROOT / name, target)
    tree = folder / "build"
    subprocess.run(["cmake", "-S", source, "-B", tree, "-G", "Ninja", "-DTOLVA_LANE=shipped",
                    "-DCMAKE_TOOLCHAIN_FILE=" + str(source / "cmake" / "mingw-i686-win32.cmake")],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", tree, "--target", "start"], check=True, capture_output=True)
    return (tree / "start.exe").read_bytes()


class ReproducibleBuild(unittest.TestCase):
    def test_two_folders_build_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as one, tempfile.TemporaryDirectory(prefix="a-longer-folder-") as two:
            first = build_copy(Path(one))
            second = build_copy(Path(two))
        self.assertTrue(first == second, "two builds of the same sources differ")
        self.assertTrue(first == (BUILD / "start.exe").read_bytes(), "the build tree's start.exe differs")


if __name__ == "__main__":
    unittest.main()
