"""The launcher's lines as docs/support.md's tables of lines give them, and the keys of
src/config/ConfigKeys.h as docs/making-a-drive.md's table of keys gives them: what the guides
must hold so that support can read every line a run writes, and a maker can find every key.

A row's first cell holds its line in backticks (a cell may hold more than one, as
alternatives); a word in capitals in it (PATH, N, 0xCODE's CODE) stands for any text. Spans that
are not whole lines (`64-bit`, `no`) are notes and stand for nothing.
"""
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SUPPORT = ROOT / "docs" / "support.md"
DRIVE_GUIDE = ROOT / "docs" / "making-a-drive.md"
CONFIG_KEYS = ROOT / "src" / "config" / "ConfigKeys.h"

# How the launcher's lines start: its own, the language lookup's, and a device identifier, which
# is written alone.
LINE_STARTS = ("start.exe", "__GetCurrentLanguage", "USB\\")
# A word of capitals: not inside a word of small letters or digits, save after "0x".
PLACEHOLDER = re.compile(r"(?:(?<=0x)|(?<![a-z0-9]))[A-Z]+(?![a-z0-9])")
# How a line starts is never a placeholder ("USB" of a device identifier).
FIRST_WORD = re.compile(r"[\w.]*")
SPAN = re.compile(r"`([^`]+)`")


def table_cells(text, header):
    """The first cells of the rows of every table whose header row is `header`."""
    cells = []
    inside = False
    for line in text.splitlines():
        if line.startswith(header):
            inside = True
        elif inside and line.startswith("|"):
            if not line.startswith("|---"):
                cells.append(line.split(" | ", 1)[0][2:])
        else:
            inside = False
    return cells


def pattern(span):
    """The regular expression of one line as a row gives it."""
    at = FIRST_WORD.match(span).end()
    parts = [re.escape(span[:at])]
    for word in PLACEHOLDER.finditer(span, at):
        parts.append(re.escape(span[at:word.start()]))
        parts.append(".*")
        at = word.end()
    parts.append(re.escape(span[at:]))
    return re.compile("".join(parts))


def line_patterns(text=None):
    """The lines of support.md's tables of lines: (row's first cell, pattern) pairs. A span
    counts as a line when it starts as the launcher's lines do, which is never a placeholder:
    no row stands for every line."""
    text = SUPPORT.read_text(encoding="utf-8") if text is None else text
    found = []
    for cell in table_cells(text, "| Line | What it tells |"):
        for span in SPAN.findall(cell):
            if span.startswith(LINE_STARTS):
                found.append((cell, pattern(span)))
    if not found:
        raise AssertionError(f"{SUPPORT}: no table of lines (a header '| Line | What it tells |')")
    return found


def undocumented(lines, patterns=None):
    """The lines that no row of the tables of lines matches, each once, in their order."""
    patterns = line_patterns() if patterns is None else patterns
    missing = []
    for line in lines:
        if line not in missing and not any(p.fullmatch(line) for _, p in patterns):
            missing.append(line)
    return missing


def assert_documented(lines, where, patterns=None):
    """Fails, naming each line and where it was written, when a row of support.md is missing."""
    missing = undocumented(lines, patterns)
    if missing:
        raise AssertionError(f"{where}: lines without a row in docs/support.md's table of lines:\n"
                             + "\n".join("  " + line for line in missing))


def config_keys(text=None):
    """The names of the keys of [Device] that ConfigKeys.h lists (DEVICE_KEYS)."""
    text = CONFIG_KEYS.read_text(encoding="utf-8") if text is None else text
    names = dict(re.findall(r'constexpr const wchar_t\* (\w+) = L"([^"]*)";', text))
    listed = re.search(r"DEVICE_KEYS\[\] = \{([^}]*)\}", text)
    if not listed:
        raise AssertionError(f"{CONFIG_KEYS}: no DEVICE_KEYS")
    return [names[name] for name in re.findall(r"\w+", listed.group(1))]


def undocumented_keys(keys=None, guide=None):
    """The keys that have no row of their own in the drive guide's table of keys."""
    guide = DRIVE_GUIDE.read_text(encoding="utf-8") if guide is None else guide
    rows = {SPAN.fullmatch(cell).group(1) for cell in table_cells(guide, "| Key | Default | Meaning |")
            if SPAN.fullmatch(cell)}
    return [key for key in (config_keys() if keys is None else keys) if key not in rows]
