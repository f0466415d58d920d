#!/usr/bin/env python3
"""Reads the Wine debug log of one program's run (WINEDEBUG=-all,+pid,trace+process,warn+seh)
and prints what that program, the first process in the log, did: each program it asked
Windows to start, with the command line it gave, whether it started, and each line of its
debugger output.

Usage: process_trace.py LOG
Output: one line each, in order: "started<TAB>COMMAND LINE", "failed<TAB>COMMAND LINE" (no
process was made) or "debug<TAB>TEXT"; a request for a file that is no program, which Windows
then opened with the program of its type (a .msi with msiexec), is one line, "opened<TAB>
REQUEST<TAB>PROGRAM'S COMMAND LINE" ("unopened" when that program did not start either).
Wine cuts a traced string at about 300 characters; such a text ends in "..." here.
"""
import re
import sys

# 0114:0118:trace:process:CreateProcessInternalW app (null) cmdline L"\"C:\\App\\app.exe\"  /DEVICE:E:\\"
# 0114:0118:trace:process:CreateProcessInternalW started process pid 011c tid 0120
# 0114:0118:warn:seh:dispatch_exception "USB\\VID_0D64&PID_5566\\DEMO0001"
LINE = re.compile(r'^(?P<pid>[0-9a-f]+):(?P<tid>[0-9a-f]+):(?:'
                  r'trace:process:CreateProcessInternalW app .* cmdline L"(?P<cmdline>.*)"(?P<cmdcut>\.\.\.)?'
                  r'|(?P<started>trace:process:CreateProcessInternalW started process )'
                  r'|warn:seh:dispatch_exception "(?P<debug>.*)"(?P<debugcut>\.\.\.)?)')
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


def program_of(command_line):
    """The program's path: the command line's first word, quoted or not."""
    if command_line.startswith('"'):
        return command_line[1:].split('"', 1)[0]
    return command_line.split(" ", 1)[0]


def events(lines):
    """(kind, text) for each program that the log's first process asked for and each of its
    debugger lines, in order; (kind, request, program) for a request that Windows opened with
    another program."""
    first = None
    asked = {}  # thread -> index in out of its last request, until it is answered
    out = []
    for line in lines:
        match = LINE.match(line.rstrip("\n"))
        if not match:
            continue
        first = first or match["pid"]
        if match["pid"] != first:
            continue
        if match["cmdline"] is not None:
            command_line = unescape(match["cmdline"]) + (match["cmdcut"] or "")
            before = asked.get(match["tid"])
            # The shell opens a file that is no program in the same thread, right after the
            # attempt to start it failed, with a program whose command line names the file.
            if before is not None and out[before][0] == "failed" and program_of(out[before][1]) in command_line:
                out[before] = ["unopened", out[before][1], command_line]
                continue
            asked[match["tid"]] = len(out)
            out.append(["failed", command_line])
        elif match["started"]:
            if match["tid"] in asked:
                event = out[asked.pop(match["tid"])]
                event[0] = "opened" if event[0] == "unopened" else "started"
        else:
            out.append(["debug", unescape(match["debug"]).rstrip("\n") + (match["debugcut"] or "")])
    return [tuple(event) for event in out]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        for event in events(log):
            print("\t".join(event))
