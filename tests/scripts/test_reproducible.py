"""Two builds of one commit in two different folders give byte-identical programs that carry the
project's version and that commit; the build tree's programs carry the version and the commit of
the working tree; and the commit as the build reads it, with git and without."""
import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TOLVA_BUILD_DIR", ROOT / "build"))
sys.path.insert(0, str(ROOT / "scripts"))
import pe_image  # noqa: E402

PROGRAMS = ("start.exe", "checkdrive.exe")
VERSION = (ROOT / "VERSION").read_text().strip() + ".0"


def git(*args, cwd=ROOT):
    return subprocess.run(["git", "-c", "user.name=Test", "-c", "user.email=test@example.com", *args], cwd=cwd,
                          check=True, capture_output=True, text=True).stdout.strip()


def version_of(program):
    """The program's version and the commit in its version resource."""
    version, strings = pe_image.PeFile(program.read_bytes()).version_info()
    return version, strings.get("SourceRevision")


def build(source, *options):
    """Builds the shipped programs from the sources in the folder; returns their bytes by name."""
    tree = source.parent / "build"
    subprocess.run(["cmake", "-S", source, "-B", tree, "-G", "Ninja", "-DTOLVA_LANE=shipped", *options,
                    "-DCMAKE_TOOLCHAIN_FILE=" + str(source / "cmake" / "mingw-i686-win32.cmake")],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", tree, "--target", "start", "checkdrive"], check=True, capture_output=True)
    return {name: (tree / name).read_bytes() for name in PROGRAMS}


class ReproducibleBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.head = git("rev-parse", "HEAD")
        cls.modified = bool(git("status", "--porcelain", "--untracked-files=no"))
        one = tempfile.TemporaryDirectory()
        two = tempfile.TemporaryDirectory(prefix="a-longer-folder-")
        for scratch in (one, two):
            cls.addClassCleanup(scratch.cleanup)
        # The commit in a clone of its own, and in an archive of its sources without git, whose
        # maker gives the commit: both build the same bytes.
        clone = Path(one.name) / "source"
        git("clone", "--quiet", "--shared", "--no-checkout", ROOT, clone)
        git("checkout", "--quiet", "--detach", cls.head, cwd=clone)
        archive = Path(two.name) / "source"
        archive.mkdir()
        subprocess.run(f'git -C "{ROOT}" archive {cls.head} | tar -x -C "{archive}"', shell=True, check=True)
        with ThreadPoolExecutor(2) as builds:
            cls.first, cls.second = builds.map(lambda job: build(*job), [
                (clone,), (archive, "-DTOLVA_SOURCE_REVISION=" + cls.head)])

    def test_two_builds_of_one_commit_are_the_same_bytes_and_name_it(self):
        for name in PROGRAMS:
            with self.subTest(name):
                self.assertTrue(self.first[name] == self.second[name], f"two builds of one commit differ: {name}")
                with tempfile.TemporaryDirectory() as scratch:
                    program = Path(scratch) / name
                    program.write_bytes(self.first[name])
                    self.assertEqual((VERSION, self.head), version_of(program))

    def test_the_build_trees_programs_carry_the_version_and_the_commit(self):
        # A build of a working tree that differs from its commit cannot be made again from it.
        revision = self.head + ("-modified" if self.modified else "")
        for name in PROGRAMS:
            with self.subTest(name):
                self.assertEqual((VERSION, revision), version_of(BUILD / name))
        if self.modified:
            self.skipTest("the working tree differs from its commit: its start.exe is not the commit's")
        self.assertTrue(self.first["start.exe"] == (BUILD / "start.exe").read_bytes(),
                        "the build tree's start.exe differs")


class SourceRevision(unittest.TestCase):
    def test_the_commit_and_the_version_as_the_build_writes_them(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            repository = scratch / "repository"
            repository.mkdir()
            (repository / "VERSION").write_text("2.3.4\n")
            (repository / "notes.txt").write_text("the sources\n")
            git("init", "--quiet", cwd=repository)
            git("add", ".", cwd=repository)
            git("commit", "--quiet", "-m", "sources", cwd=repository)
            commit = git("rev-parse", "HEAD", cwd=repository)
            # Unpacked sources inside another repository: not that repository's commit.
            inside = repository / "unpacked"
            inside.mkdir()
            (inside / "VERSION").write_text("2.3.4\n")
            alone = scratch / "alone"
            alone.mkdir()
            (alone / "VERSION").write_text("2.3.4\n")

            def modify(text):
                (repository / "notes.txt").write_text(text)

            cases = [
                # name, sources, a change before, build number, given revision, the header's numbers and revision
                ("a clean clone", repository, None, "0", "", "2,3,4,0", commit),
                ("a new file only", repository, lambda: (repository / "new.txt").write_text("x"), "7", "",
                 "2,3,4,7", commit),
                ("a tracked file changed", repository, lambda: modify("changed\n"), "0", "", "2,3,4,0",
                 commit + "-modified"),
                ("the revision given", repository, None, "0", "abc123", "2,3,4,0", "abc123"),
                ("sources inside another repository", inside, None, "0", "", "2,3,4,0", "unknown"),
                ("sources without git", alone, None, "0", "", "2,3,4,0", "unknown"),
            ]
            for name, source, change, build_number, given, numbers, revision in cases:
                with self.subTest(name):
                    if change:
                        change()
                    header = scratch / "ProgramVersion.h"
                    subprocess.run(["cmake", f"-DSOURCE_DIR={source}", f"-DOUTPUT={header}",
                                    f"-DBUILD_NUMBER={build_number}", f"-DREVISION={given}", "-P",
                                    ROOT / "cmake" / "write-version.cmake"], check=True, capture_output=True)
                    self.assertEqual(f"#define PROGRAM_VERSION_NUMBERS {numbers}\n"
                                     f'#define PROGRAM_VERSION_TEXT "{numbers.replace(",", ".")}"\n'
                                     f'#define PROGRAM_SOURCE_REVISION "{revision}"\n', header.read_text(), name)

            for name, version, build_number, message in [
                    ("a version of two parts", "2.3", "0", "VERSION holds \"2.3\": it must be MAJOR.MINOR.PATCH"),
                    ("a part too large for Windows", "2.70000.0", "0", "has a part above 65535"),
                    ("a build number that is no number", "2.3.4", "x", "The build number is \"x\"")]:
                with self.subTest(name):
                    (alone / "VERSION").write_text(version + "\n")
                    refused = subprocess.run(["cmake", f"-DSOURCE_DIR={alone}", f"-DOUTPUT={scratch / 'refused.h'}",
                                              f"-DBUILD_NUMBER={build_number}", "-P",
                                              ROOT / "cmake" / "write-version.cmake"], capture_output=True, text=True)
                    self.assertNotEqual(0, refused.returncode, name)
                    self.assertIn(message, " ".join(refused.stderr.split()), name)
                    self.assertFalse((scratch / "refused.h").exists(), name)


if __name__ == "__main__":
    unittest.main()
