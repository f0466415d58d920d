"""A build that fails, seen through the maker's scripts: each shows the build's own message and
ends with its documented exit code, never with one that means a result; and builds that must not
fail, of one tree side by side, as the host checks and the maker's scripts run them."""
import subprocess
import tempfile
import unittest
from pathlib import Path

from test_check_bitmaps import bmp

ROOT = Path(__file__).resolve().parents[2]
CHECK_NOT_RUN = 3  # scripts/check-drive's and scripts/package's exit code for a check that could not run


class BuildFailure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A scratch copy of the tree as it stands, with a 32-bit splash picture in it: the
        # path to a failed build that docs/making-a-drive.md shows.
        scratch = tempfile.TemporaryDirectory()
        cls.addClassCleanup(scratch.cleanup)
        cls.scratch = Path(scratch.name)
        cls.tree = cls.scratch / "tree"
        cls.tree.mkdir()
        subprocess.run(["bash", "-c", 'set -o pipefail; git -C "$1" ls-files -z --cached --others --exclude-standard |'
                        ' tar -C "$1" --null -T - --ignore-failed-read -cf - | tar -C "$2" -xf -', "copy", ROOT, cls.tree],
                       check=True)
        (cls.tree / "res" / "background.bmp").write_bytes(bmp(bits=32))
        (cls.scratch / "drive").mkdir()

    def test_each_script_shows_the_builds_message_and_its_exit_code(self):
        cases = [
            # script, arguments, exit code, its line of cause
            ("check-drive", [self.scratch / "drive"], CHECK_NOT_RUN,
             "check-drive: the check could not run: the build failed (its messages are above)."),
            ("package", ["--sample-config", "--no-installer", "--out", self.scratch / "dist"], CHECK_NOT_RUN,
             "package: the drive could not be checked: the build failed (its messages are above); nothing was packed."),
            ("demo", [], 1, "demo: the build failed (its messages are above)."),
        ]
        for script, args, code, cause in cases:
            with self.subTest(script):
                result = subprocess.run([self.tree / "scripts" / script, *map(str, args)], capture_output=True,
                                        text=True, timeout=900)
                report = f"{script}:\n{result.stdout}{result.stderr}"
                self.assertEqual(code, result.returncode, report)
                self.assertRegex(result.stderr, r"check-bitmaps: \S*res/background\.bmp: 32 bits per pixel, must be 24",
                                 report)
                self.assertEqual(cause, result.stderr.splitlines()[-1], report)
                # The tree has built nothing yet: the first build says that it runs, for it takes a while.
                self.assertEqual("Building start.exe and the drive checker: the first build takes a minute or two.",
                                 result.stderr.splitlines()[0], report)
                self.assertEqual("", result.stdout, report)
        self.assertFalse((self.scratch / "dist" / "drive").exists(), "package left a drive")


if __name__ == "__main__":
    unittest.main()


class BuildsSideBySide(unittest.TestCase):
    def test_builds_of_one_tree_at_once_all_succeed(self):
        # Each rewrites the tree's generated version header; read half-written by another, it
        # failed a build now and then (a syntax error in the version resource, a missing file).
        loop = ('root=$1; . "$root/scripts/internal/lib.sh"; '
                'for i in $(seq 10); do quietly build_64bit --target checkdrive || exit 1; done')
        runs = [subprocess.Popen(["bash", "-c", loop, "build", ROOT], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True) for _ in range(6)]
        for run in runs:
            output, _ = run.communicate(timeout=900)
            self.assertEqual(0, run.returncode, output)
