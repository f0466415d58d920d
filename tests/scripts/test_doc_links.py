"""README.md and the guides in docs/: every relative link names a file that exists and, where it
has an anchor (#heading), a heading of that file, by GitHub's rules for heading anchors; and the
developers' guide says what the program is, not what a run measured: no time, date or commit."""
import os
import re
import tempfile
import unittest
from pathlib import Path
from urllib.parse import unquote

ROOT = Path(__file__).resolve().parents[2]
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+).*?\1")
# [text](target) and ![alt](target), with an optional title after the target.
INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
# What marks a record of runs: a run's time in UTC, its date, the commit it measured (7 to 40
# lower-case hex digits with a digit and a letter among them, not a group of a GUID nor a 0x number).
RUN_RECORDS = {
    "a time in UTC": re.compile(r"\b\d{1,2}:\d{2}(?::\d{2})?\s*UTC\b"),
    "a date": re.compile(r"\b\d{4}-\d{2}-\d{2}\b"),
    "a commit": re.compile(r"(?<![\w-])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{7,40}(?![\w-])"),
}


def documents(root):
    return [root / "README.md", *sorted((root / "docs").glob("*.md"))]


def prose_lines(text):
    """The lines outside fenced code blocks, with inline code taken out: links in code are text."""
    in_fence = False
    for line in text.splitlines():
        if FENCE.match(line):
            in_fence = not in_fence
        elif not in_fence:
            yield CODE_SPAN.sub("", line)


def anchor(heading):
    """GitHub's anchor of a heading: its text as shown (links as their text, no markup), in
    lower case, without punctuation but hyphens and underscores, each blank a hyphen."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").replace("*", "")
    return re.sub(r"[^\w\- ]", "", text.strip().lower()).replace(" ", "-")


def anchors(path):
    """Every heading's anchor in a Markdown file; a repeated one gets -1, -2, ... as on GitHub."""
    found, seen = set(), {}
    in_fence = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        heading = None if in_fence else HEADING.match(line)
        if heading:
            name = anchor(heading.group(1))
            count = seen.get(name, 0)
            seen[name] = count + 1
            found.add(name if count == 0 else f"{name}-{count}")
    return found


def broken_links(root, paths):
    """Each relative link of the given Markdown files that names no file, or no heading in it."""
    broken = []
    for path in paths:
        for number, line in enumerate(prose_lines(path.read_text(encoding="utf-8")), 1):
            reference = REFERENCE.match(line)
            targets = [reference.group(1)] if reference else INLINE_LINK.findall(line)
            for target in targets:
                if not target or SCHEME.match(target):
                    continue
                file_part, _, heading = target.partition("#")
                named = (path.parent / unquote(file_part)).resolve() if file_part else path
                where = f"{path.relative_to(root)}: ({target})"
                if not named.exists():
                    broken.append(f"{where}: no file {os.path.relpath(named, root.resolve())}")
                elif heading and (named.suffix != ".md" or unquote(heading) not in anchors(named)):
                    broken.append(f"{where}: no heading #{heading} in {named.name}")
    return broken


def run_records(text):
    """Each line, by its number, that holds a time in UTC, a date or a commit, with what it holds."""
    return [f"{number}: {kind} {found.group()}" for number, line in enumerate(text.splitlines(), 1)
            for kind, pattern in RUN_RECORDS.items() for found in pattern.finditer(line)]


class DocLinks(unittest.TestCase):
    def test_every_relative_link_in_readme_and_docs_resolves(self):
        paths = documents(ROOT)
        self.assertIn(ROOT / "docs" / "development.md", paths)
        self.assertEqual([], broken_links(ROOT, paths))

    def test_anchors_as_github_makes_them(self):
        cases = [
            ("The configuration file `TolvaDevice.Inf`", "the-configuration-file-tolvadeviceinf"),
            ("How the drive presents itself: `autorun.inf`", "how-the-drive-presents-itself-autoruninf"),
            ("The import table and `cmake/imports.tsv`", "the-import-table-and-cmakeimportstsv"),
            ("The installer's windows and the splash", "the-installers-windows-and-the-splash"),
            ("Installers: two recipes that work", "installers-two-recipes-that-work"),
            ("snake_case and hyphen-ated, 32-bit", "snake_case-and-hyphen-ated-32-bit"),
            ("A [linked](other.md) **bold** word", "a-linked-bold-word"),
            ("Größe", "größe"),
        ]
        for heading, expected in cases:
            with self.subTest(heading):
                self.assertEqual(expected, anchor(heading))

    def test_a_broken_link_is_named(self):
        # Each line of the README is one case: a link and whether it must be found broken.
        cases = [
            ("[guide](docs/guide.md)", False),
            ("[section](docs/guide.md#the-guides-own-section)", False),
            ("[second of two](docs/guide.md#twice-1)", False),
            ("[here](#start)", False),
            ("[folder](docs/)", False),
            ("[web](https://example.com/nowhere.md)", False),
            ("`[in code](docs/in-code.md)`", False),
            ("[reference]: docs/guide.md#twice", False),
            ("[gone](docs/gone.md)", True),
            ("[no such section](docs/guide.md#no-such-section)", True),
            ("[third of two](docs/guide.md#twice-2)", True),
            ("[no such heading here](#end)", True),
            ("[a heading of a file that is no Markdown](docs/notes.txt#start)", True),
            ("[reference]: docs/gone-too.md", True),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch)
            (root / "docs").mkdir()
            (root / "docs" / "notes.txt").write_text("start\n", encoding="utf-8")
            (root / "docs" / "guide.md").write_text(
                "# The guide's own section\n## Twice\n## Twice\n```\n# not a heading: twice\n```\n", encoding="utf-8")
            (root / "README.md").write_text(
                "# Start\n" + "".join(f"{link}\n\n" for link, _ in cases) + "```\n[fenced](docs/fenced.md)\n```\n",
                encoding="utf-8")
            broken = broken_links(root, documents(root))
        for link, is_broken in cases:
            with self.subTest(link):
                target = re.search(r"\]\(([^)]*)\)|\]: (\S+)", link)
                target = target.group(1) or target.group(2)
                named = [line for line in broken if f"({target})" in line]
                self.assertEqual(is_broken, bool(named), broken)
        self.assertFalse([line for line in broken if "fenced" in line], broken)


class WhatIs(unittest.TestCase):
    """A run's figures go in its commit message and in the benchmark's report, never in the guide."""

    def test_the_developers_guide_holds_no_time_date_or_commit(self):
        self.assertEqual([], run_records((ROOT / "docs" / "development.md").read_text(encoding="utf-8")))

    def test_what_marks_a_record_of_a_run(self):
        full = "30939cd56568f37f5be40aaeed8a974e07a5647d"
        cases = [
            # a line, and what it holds
            ("The run of 2026-12-17 19:30 UTC, its full tables", ["a time in UTC 19:30 UTC", "a date 2026-12-17"]),
            ("the final runs of 09:05 to 09:11:40 UTC", ["a time in UTC 09:11:40 UTC"]),
            ("(commits 7ea9bd2 to 2193351)", ["a commit 7ea9bd2"]),
            ("| 64e39df (the image built before) |", ["a commit 64e39df"]),
            (f"built from {full}", [f"a commit {full}"]),
            ("error 0x80096010, TRUST_E_BAD_DIGEST", []),
            ("{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", []),
            ("USB `VID_0D64`, `PID_5566`, at most 1,049,600 bytes", []),
            ("x86_64-w64-mingw32 at 10:1, a 10 ms tick", []),
            ("the decade, deadbeef, checkdrive, 1234567", []),
        ]
        for line, held in cases:
            with self.subTest(line):
                self.assertEqual([f"1: {what}" for what in held], run_records(line))


if __name__ == "__main__":
    unittest.main()
