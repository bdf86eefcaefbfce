#!/usr/bin/env python3
"""Compares two step logs of `replay_stats --steps`, or two objects of `replay_stats --json`,
and prints the first patch (or the keys) where they differ.

usage: first_divergence.py A B    (either file may be - for standard input)
       first_divergence.py -h | --help

-h or --help as the first argument prints this help, whatever follows it: a file named -h is
given as ./-h. Exit status: 0 when the two agree (or for the help), 1 when they differ, 2 when a
file cannot be read or is not in one of the two formats, or the arguments are not two files (one
line on standard error). Both logs are read a line at a time, so logs of any length compare in
little memory."""

import json
import os
import re
import sys

STEPS_FORMAT = "edit-replay-steps"
STATS_FORMAT_PREFIX = "edit-replay-stats/"
TEXT_SHOWN = 60  # characters of a patch's text shown, at most
VALUE_SHOWN = 200  # characters of a line or value shown, at most
KEYS_SHOWN = 10  # differing keys shown with their two values, at most
LENGTH_NOTE = re.compile(r" \(length \d+ and \d+\)$")  # after a list's path, in differing_keys


class FormatError(Exception):
    """A file that cannot be read, or is not a step log or a replay_stats object."""


def cut(text, limit):
    return text if len(text) <= limit else text[:limit] + "..."


def shown(value):
    """A value as one line of JSON, ASCII only (so a terminal shows no control character), cut."""
    return cut(json.dumps(value, ensure_ascii=True), VALUE_SHOWN)


def printable(text):
    """A name or message from outside (a file's name, a key, a command's standard error) as it is
    shown on the terminal: as it is where `shown` would only quote it, that is printable ASCII
    without a quote or a backslash, and otherwise as `shown` writes it, quoted JSON in ASCII, so
    that no control character reaches the terminal and a name that starts with a quote is always
    such a JSON string."""
    quoted = shown(text)
    return text if quoted == f'"{text}"' else quoted


def same_value(a, b):
    """Whether two JSON values are the same value of the same JSON type. Python's == would take
    1, 1.0 and true for one another, and a port that writes a count as a fraction or a boolean
    for one that agrees."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same_value(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    return a == b


def differing_keys(a, b, prefix=""):
    """The paths (key.key, list[index]) where two JSON values differ, in the order of `a`."""
    if isinstance(a, dict) and isinstance(b, dict):
        keys = list(a) + [k for k in b if k not in a]
        found = []
        for key in keys:
            path = f"{prefix}.{key}" if prefix else key
            if key not in a or key not in b:
                found.append(path)
            else:
                found += differing_keys(a[key], b[key], path)
        return found
    if isinstance(a, list) and isinstance(b, list):
        found = [f"{prefix}[{i}]" for i, (x, y) in enumerate(zip(a, b)) if not same_value(x, y)]
        if len(a) != len(b):
            found.append(f"{prefix} (length {len(a)} and {len(b)})")
        return found
    return [] if same_value(a, b) else [prefix or "(the value)"]


def open_text(path):
    try:
        if path == "-":
            return sys.stdin
        return open(path, encoding="utf-8", errors="strict")
    except OSError as error:
        raise FormatError(f"{printable(path)}: cannot read: {error.strerror}") from None


# What `Lines.next` returns at the end of the file: not None, which a line `null` reads as.
END = object()


class Lines:
    """The JSON values of a file's lines, read one at a time."""

    def __init__(self, path):
        self.shown_path = printable(path)
        self.file = open_text(path)
        self.number = 0

    def next(self):
        """The next line's value, or END at the end of the file."""
        try:
            line = self.file.readline()
        except (OSError, UnicodeDecodeError) as error:
            raise FormatError(
                f"{self.shown_path}: cannot read line {self.number + 1}: {error}") from None
        if not line:
            return END
        self.number += 1
        try:
            return json.loads(line)
        except ValueError:
            raise FormatError(f"{self.shown_path}: line {self.number} is not JSON") from None


def kind_of(name, first):
    """'steps' or 'stats', from a file's first value (`name`: the file as messages show it)."""
    if isinstance(first, dict) and first.get("format") == STEPS_FORMAT:
        return "steps"
    if isinstance(first, dict) and str(first.get("format", "")).startswith(STATS_FORMAT_PREFIX):
        return "stats"
    raise FormatError(f"{name}: not a step log or a replay_stats --json object")


def compare_stats(a, b, names):
    keys = differing_keys(a, b)
    if not keys:
        return 0, ["the two objects agree"]
    out = [f"the two objects differ in {len(keys)} key(s):"]
    out += ["  " + both_values(key, a, b, names) for key in keys]
    return 1, out


def both_values(key, a, b, names):
    """A differing key and its value in each of the two files."""
    return (f"{printable(key)}: {shown(lookup(a, key))} in {names[0]}, "
            f"{shown(lookup(b, key))} in {names[1]}")


def lookup(value, path):
    """The value at a path of `differing_keys` (for a list of another length, the list), or None
    where it is missing."""
    for part in LENGTH_NOTE.sub("", path).replace("[", ".[").split("."):
        if part.startswith("["):
            index = int(part[1:part.index("]")])
            value = value[index] if isinstance(value, list) and index < len(value) else None
        elif part and not part.startswith("("):
            value = value.get(part) if isinstance(value, dict) else None
    return value


def describe_patch(line):
    """Index, position and text of a patch line."""
    if not isinstance(line, dict):
        return "(not a patch)"
    text = line.get("text")
    text = shown(cut(text, TEXT_SHOWN) if isinstance(text, str) else text)
    return f"patch {line.get('patch')} at position {line.get('position')}, text {text}"


def first_difference(lines_a, lines_b):
    """The first patch lines where two logs, read past their headers, differ: (index, a, b), with
    a or b END where that log has ended first; None when they agree. Each `Lines` counts the
    lines read from its file."""
    index = 0
    while True:
        a, b = lines_a.next(), lines_b.next()
        if a is END and b is END:
            return None
        if not same_value(a, b):
            return index, a, b
        index += 1


def compare_steps(first_a, first_b, lines_a, lines_b, names):
    header_keys = differing_keys(first_a, first_b)
    if header_keys:
        return 1, ["the headers differ: " + ", ".join(map(printable, header_keys)),
                   f"  {names[0]}: {shown(first_a)}",
                   f"  {names[1]}: {shown(first_b)}"]
    difference = first_difference(lines_a, lines_b)
    if difference is None:
        return 0, [f"the two logs agree ({lines_a.number - 1} patch lines)"]
    index, a, b = difference
    if a is END or b is END:
        ended, longer, line = (names[0], names[1], b) if a is END else (names[1], names[0], a)
        return 1, [f"{ended} ends after {index} patch lines; {longer} goes on with "
                   f"{describe_patch(line)}"]
    keys = differing_keys(a, b)
    out = [f"first divergence: {describe_patch(a)}",
           "  keys that differ: " + ", ".join(map(printable, keys))]
    out += ["    " + both_values(key, a, b, names) for key in keys[:KEYS_SHOWN]]
    out += [f"  {names[0]}: {shown(a)}",
            f"  {names[1]}: {shown(b)}"]
    return 1, out


def open_pair(path_a, path_b):
    """Both files opened at their first values, and their kind, the same for both."""
    lines_a, lines_b = Lines(path_a), Lines(path_b)
    first_a, first_b = lines_a.next(), lines_b.next()
    for lines, first in ((lines_a, first_a), (lines_b, first_b)):
        if first is END:
            raise FormatError(f"{lines.shown_path}: empty")
    kinds = kind_of(lines_a.shown_path, first_a), kind_of(lines_b.shown_path, first_b)
    if kinds[0] != kinds[1]:
        raise FormatError(f"{lines_a.shown_path} is a {kinds[0]} file, "
                          f"{lines_b.shown_path} a {kinds[1]} file")
    return kinds[0], (lines_a, lines_b), (first_a, first_b)


def first_divergence(path_a, path_b):
    """The exit status, and the lines that tell where the two files first differ."""
    kind, (lines_a, lines_b), (first_a, first_b) = open_pair(path_a, path_b)
    names = (lines_a.shown_path, lines_b.shown_path)
    if kind == "stats":
        for lines in (lines_a, lines_b):
            if lines.next() is not END:
                raise FormatError(f"{lines.shown_path}: more than one JSON object")
        return compare_stats(first_a, first_b, names)
    return compare_steps(first_a, first_b, lines_a, lines_b, names)


def write(status, lines):
    """Prints the lines and returns the status, which a reader that stops early (| head) leaves
    as it is: the answer stands, the rest of the lines is not wanted."""
    try:
        for line in lines:
            print(line)
        # Output to a pipe is held back until here, or until the exit where a failure could only
        # change the status and print a traceback.
        sys.stdout.flush()
    except BrokenPipeError:
        # Standard output onto /dev/null, so that the flush at exit finds nothing to fail on.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    return status


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        return write(0, [__doc__])
    if len(argv) != 3:
        print("first_divergence.py: wants two files, A and B; try --help", file=sys.stderr)
        return 2
    try:
        status, lines = first_divergence(argv[1], argv[2])
    except FormatError as error:
        print(f"first_divergence.py: {error}", file=sys.stderr)
        return 2
    return write(status, lines)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
