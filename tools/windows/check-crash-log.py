#!/usr/bin/python3
"""Checks the crash log that Kestrum.exe wrote after the crash that
KestrumCrashProbe.dll causes (tools/windows/test-program.sh):
 - UTF-8 without a byte-order mark, every line ended by CR LF;
 - "Stack trace recorded on " with the local time (3 Dec 2022 17:05:09),
   "Operating system: " with a name, an empty line, then the stack, and two
   line breaks after the last frame;
 - 3 to 128 frame lines numbered from 0, each "index: module: symbol + 0xoffset",
   "index: module + 0xoffset" or "index: 0xaddress";
 - the stack is the faulting thread's, walked from the exception: its
   innermost frame is the probe's faulting window procedure, and a frame of
   Kestrum.exe (the message loop that dispatched to it) follows.
Usage: check-crash-log.py <CrashLog.txt>; prints the log, exits 1 on a mismatch."""

import re
import sys

MONTHS = "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec"
FIRST_LINE = re.compile(rf"Stack trace recorded on [1-9][0-9]? ({MONTHS}) [0-9]{{4}} (1?[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")
FRAME = re.compile(r"(?P<index>[0-9]+): (?:0x[0-9a-f]+|(?P<module>[^:]+?)(?:: (?P<symbol>.+))? \+ 0x[0-9a-f]+)")


def problems_of(data):
    if data.startswith(b"\xef\xbb\xbf"):
        return ["the log starts with a byte-order mark"]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"the log is not UTF-8: {error}"]

    if text.replace("\r\n", "").count("\n") or text.replace("\r\n", "").count("\r"):
        return ["a line break that is not CR LF"]
    if not text.endswith("\r\n\r\n") or text.endswith("\r\n\r\n\r\n"):
        return ["the log does not end with two line breaks after the last frame"]

    lines = text[: -len("\r\n\r\n")].split("\r\n")
    problems = []
    if len(lines) < 4:
        return [f"{len(lines)} lines, not a heading and a stack"]
    if not FIRST_LINE.fullmatch(lines[0]):
        problems.append(f"first line: {lines[0]!r}")
    if not lines[1].startswith("Operating system: ") or lines[1] == "Operating system: ":
        problems.append(f"second line: {lines[1]!r}")
    if lines[2] != "":
        problems.append(f"third line not empty: {lines[2]!r}")

    frames = lines[3:]
    if not 3 <= len(frames) <= 128:
        problems.append(f"{len(frames)} frames, not 3 to 128")

    modules = []
    for position, line in enumerate(frames):
        match = FRAME.fullmatch(line)
        if not match or int(match["index"]) != position:
            problems.append(f"frame line {position}: {line!r}")
            continue
        modules.append(match["module"])

    if not frames[0].startswith("0: KestrumCrashProbe.dll: kestrumCrashProbeWindowProc + 0x"):
        problems.append(f"the innermost frame is not the faulting window procedure: {frames[0]!r}")
    if "Kestrum.exe" not in modules[1:]:
        problems.append("no frame of Kestrum.exe below the faulting one")
    return problems


def main(path):
    with open(path, "rb") as log:
        data = log.read()
    print(data.decode("utf-8", "replace").replace("\r\n", "\n"), end="")
    problems = problems_of(data)
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
