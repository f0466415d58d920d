#!/usr/bin/env python3
"""Reads the Wine debug log of one program's run (WINEDEBUG=-all,+pid,trace+process,warn+seh)
and prints what that program, the first process in the log, did: each program it started,
with the command line Windows was given, and each line of its debugger output.

Usage: process_trace.py LOG
Output: one line each, in order: "started<TAB>COMMAND LINE" or "debug<TAB>TEXT".
Wine cuts a traced string at about 300 characters; such a line ends in "..." here.
"""
import re
import sys

# 0114:0118:trace:process:CreateProcessInternalW app (null) cmdline L"\"C:\\App\\app.exe\"  /DEVICE:E:\\"
LINE = re.compile(r'^([0-9a-f]+):[0-9a-f]+:(?:trace:process:CreateProcessInternalW app .* cmdline L'
                  r'|warn:seh:dispatch_exception )"(.*)"(\.\.\.)?$')
ESCAPE = re.compile(r'\\(x[0-9a-fA-F]{2}|[0-9a-fA-F]{4}|.)')
NAMED = {"n": "\n", "r": "\r", "t": "\t"}


def unescape(text):
    """Undoes Wine's debugstr escapes: \\\\, \\", \\n, \\r, \\t, \\xNN (a byte of narrow text,
    taken as Latin-1) and \\NNNN (a UTF-16 unit of wide text)."""
    def one(match):
        code = match.group(1)
        if len(code) > 1:
            return chr(int(code.lstrip("x"), 16))
        return NAMED.get(code, code)
    return ESCAPE.sub(one, text)


def events(lines):
    """(kind, text) for each program started and each debugger line of the log's first process."""
    first = None
    for line in lines:
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        pid, text, cut = match.groups()
        first = first or pid
        if pid != first:
            continue
        kind = "started" if ":trace:process:" in line else "debug"
        yield kind, unescape(text).rstrip("\n") + (cut or "")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        for kind, text in events(log):
            print(f"{kind}\t{text}")
