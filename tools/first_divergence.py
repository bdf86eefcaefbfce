#!/usr/bin/env python3
"""Compares two step logs of `replay_stats --steps`, or two objects of `replay_stats --json`,
and prints the first patch (or the keys) where they differ.

usage: first_divergence.py A B    (either file may be - for standard input)
       first_divergence.py -h | --help

-h or --help prints this help, whatever else is given: a file named -h is given as ./-h, and so
is any file whose name starts with -. Exit status:
  0  the two agree (or the help was printed)
  1  they differ
  2  a usage error, or a file that cannot be read or is not one of the two formats (one line on
     standard error)
  3  a step log is not whole: its patch lines do not match its header's "patches" (a log cut
     off, inside a line or after one, or lines past its count), or its last line has no line
     feed, and the two do not differ before that point (one line)
  4  the output could not be written (one line on standard error)
Both files are read a line at a time as UTF-8, whatever the locale. A line may hold at most
16 MiB (its line feed included) and nest at most 100 levels deep; its JSON must be strict: no
key twice in one object, no NaN or Infinity, no lone surrogate, and no number beyond a double's
range (an integer beyond 64 bits is read as a double)."""

import json
import math
import os
import re
import sys

STEPS_FORMAT = "edit-replay-steps"
STATS_FORMAT_PREFIX = "edit-replay-stats/"
TEXT_SHOWN = 60  # characters of a patch's text shown, at most
VALUE_SHOWN = 200  # characters of a line or value shown, at most
LINE_LIMIT = 16 << 20  # bytes of a line, its line feed included: what one line may cost in memory
DEPTH_LIMIT = 100  # levels of arrays and objects in one line

# The exit statuses besides 0 (agree) and 1 (differ).
REFUSED = 2
NOT_WHOLE = 3
OUTPUT_FAILED = 4

# The range of integers the trace reader keeps as integers: 64 bits, signed or unsigned.
INTEGER_RANGE = (-(1 << 63), (1 << 64) - 1)
# A line whose digits, each made a 0, hold a run of 19 may hold an integer outside INTEGER_RANGE:
# only such a line has its integers parsed by `integer`, which is slower than the parser's own.
DIGITS_AS_ZERO = bytes.maketrans(b"123456789", b"0" * 9)
LONG_DIGIT_RUN = b"0" * 19
SURROGATE = re.compile("[\ud800-\udfff]")
STRING = re.compile(r'"[^"\\]*(?:\\.[^"\\]*)*"')
BRACKET = re.compile(r"[\[\]{}]")
# A key shown as it is in a path; any other is shown as a JSON string, so that a key holding a
# `.`, a `[` or a quote is never taken for a path of two keys.
PLAIN_KEY = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class FormatError(Exception):
    """A file that cannot be read, or is not a step log or a replay_stats object."""


class NotWhole(FormatError):
    """A step log whose patch lines do not match its header's count: cut off, or with more."""


class JsonRefused(ValueError):
    """A line that is not strict JSON, as the trace reader reads it."""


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


# Strict JSON, one line at a time.

def unique_members(pairs):
    members = dict(pairs)
    if len(members) != len(pairs):
        seen = set()
        for key, _ in pairs:
            if key in seen:
                raise JsonRefused(f"key {shown(key)} is given twice in one object")
            seen.add(key)
    return members


def refuse_constant(name):
    raise JsonRefused(f"{name} is not a JSON number")


def double(text):
    value = float(text)
    if math.isinf(value):
        raise JsonRefused(f"number {cut(text, 40)} is beyond a double's range")
    return value


def integer(text):
    """An integer as the trace reader reads it: within 64 bits an integer, beyond as a double."""
    if len(text) <= 21:
        value = int(text)
        if INTEGER_RANGE[0] <= value <= INTEGER_RANGE[1]:
            return value
    return double(text)


def too_deep(text):
    """Whether the text nests arrays and objects more than DEPTH_LIMIT levels deep (brackets
    inside strings not counted)."""
    if text.count("[") + text.count("{") <= DEPTH_LIMIT:
        return False
    depth = 0
    for bracket in BRACKET.finditer(STRING.sub("", text)):
        depth += 1 if bracket.group() in "[{" else -1
        if depth > DEPTH_LIMIT:
            return True
    return False


def strings_of(value):
    """Every key and string in a JSON value, walked without recursion."""
    stack = [value]
    while stack:
        value = stack.pop()
        if isinstance(value, str):
            yield value
        elif isinstance(value, dict):
            yield from value
            stack.extend(value.values())
        elif isinstance(value, list):
            stack.extend(value)


def strict_json(data):
    """The value of one line of JSON, given as bytes; JsonRefused where it is not UTF-8 or not
    strict JSON."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise JsonRefused(f"not UTF-8: byte 0x{data[error.start]:02X} at offset "
                          f"{error.start}") from None
    if too_deep(text):
        raise JsonRefused(f"nested more than {DEPTH_LIMIT} levels deep")
    long_integers = LONG_DIGIT_RUN in data.translate(DIGITS_AS_ZERO)
    try:
        value = json.loads(text, object_pairs_hook=unique_members, parse_constant=refuse_constant,
                           parse_float=double, parse_int=integer if long_integers else None)
    except json.JSONDecodeError as error:
        raise JsonRefused(f"not JSON: {error.msg} (column {error.colno})") from None
    except RecursionError:
        raise JsonRefused("nested too deep") from None
    # Only an escape can give a surrogate: strict UTF-8 holds none.
    if ("\\ud" in text or "\\uD" in text) and any(
            SURROGATE.search(s) for s in strings_of(value)):
        raise JsonRefused("a string holds a lone surrogate")
    return value


# Comparing two values.

def same_value(a, b):
    """Whether two JSON values are the same value of the same JSON type. Python's == would take
    1, 1.0 and true for one another, and a port that writes a count as a fraction or a boolean
    for one that agrees. The order of an object's keys does not count."""
    stack = [(a, b)]
    while stack:
        a, b = stack.pop()
        if type(a) is not type(b):
            return False
        if isinstance(a, dict):
            if a.keys() != b.keys():
                return False
            stack.extend((a[key], b[key]) for key in a)
        elif isinstance(a, list):
            if len(a) != len(b):
                return False
            stack.extend(zip(a, b))
        elif a != b:
            return False
    return True


class Missing:
    """The value on the side that lacks a key or an element."""

    def __repr__(self):
        return "missing"


MISSING = Missing()


def member_path(prefix, key):
    name = key if PLAIN_KEY.fullmatch(key) else json.dumps(key, ensure_ascii=True)
    return f"{prefix}.{name}" if prefix else name


def differences(a, b):
    """Where two JSON values differ, in the order of `a` then of `b`: (path, value in a, value in
    b), MISSING for a key or an element one of them lacks. A path is the keys from the top joined
    by `.` and the indices of lists as `[i]`, a key that is not a plain name written as a JSON
    string (`gap.paths."a.b"`); "(the value)" for two different values at the top. Shown on a
    terminal as it is: it is ASCII, free of control characters."""
    found = []
    stack = [("", a, b)]
    while stack:
        path, a, b = stack.pop()
        if isinstance(a, dict) and isinstance(b, dict):
            keys = list(a) + [key for key in b if key not in a]
            stack.extend(reversed([(member_path(path, key), a.get(key, MISSING),
                                    b.get(key, MISSING)) for key in keys]))
        elif isinstance(a, list) and isinstance(b, list):
            stack.extend(reversed([
                (f"{path}[{i}]", a[i] if i < len(a) else MISSING, b[i] if i < len(b) else MISSING)
                for i in range(max(len(a), len(b)))]))
        elif not same_value(a, b):
            found.append((path or "(the value)", a, b))
    return found


def differing_keys(a, b):
    """The paths of `differences`: every place where two JSON values differ."""
    return [path for path, _, _ in differences(a, b)]


def both_values(difference, names):
    """A difference's path and its value in each of the two files."""
    path, a, b = difference
    return f"{path}: {value_text(a)} in {names[0]}, {value_text(b)} in {names[1]}"


def value_text(value):
    return "missing" if value is MISSING else shown(value)


# Reading the files.

def open_bytes(path):
    if path == "-":
        if sys.stdin is None:
            raise FormatError("-: cannot read: standard input is closed")
        return sys.stdin.buffer
    try:
        return open(path, "rb")
    except OSError as error:
        raise FormatError(f"{printable(path)}: cannot read: {error.strerror}") from None


# What `Lines.next` returns at the end of the file: not None, which a line `null` reads as.
END = object()


class Lines:
    """The JSON values of a file's lines, read one at a time. Where `patches` is set (the count
    a step log's header gives), the file must hold that many lines after its header: NotWhole
    where it ends before them or goes on after them."""

    def __init__(self, path):
        self.shown_path = printable(path)
        self.file = open_bytes(path)
        self.number = 0  # lines read
        self.raw = b""  # the bytes of the last line read
        self.patches = None

    def next(self):
        """The next line's value, or END at the end of the file."""
        name = self.shown_path
        try:
            self.raw = self.file.readline(LINE_LIMIT + 1)
        except OSError as error:
            raise FormatError(f"{name}: cannot read line {self.number + 1}: "
                              f"{error.strerror}") from None
        if not self.raw:
            if self.patches is not None and self.number - 1 != self.patches:
                raise NotWhole(f"{name} is cut off: its header gives {self.patches} patches, "
                               f"and it ends after {self.number - 1} patch lines")
            return END
        self.number += 1
        if len(self.raw) > LINE_LIMIT:
            raise FormatError(f"{name}: line {self.number} is longer than {LINE_LIMIT} bytes")
        if self.patches is not None and self.number - 1 > self.patches:
            raise NotWhole(f"{name} is not one whole log: its header gives {self.patches} "
                           f"patches, and more lines follow them")
        if self.patches is not None:
            self.check_line_feed()
        try:
            return strict_json(self.raw)
        except JsonRefused as error:
            raise FormatError(f"{name}: line {self.number}: {error}") from None

    def check_line_feed(self):
        """A step log's line ends with a line feed: one without it is cut off."""
        if not self.raw.endswith(b"\n"):
            raise NotWhole(f"{self.shown_path} is cut off inside line {self.number}: it has no "
                           "line feed")


def kind_of(name, first):
    """'steps' or 'stats', from a file's first value (`name`: the file as messages show it)."""
    if isinstance(first, dict) and first.get("format") == STEPS_FORMAT:
        return "steps"
    if isinstance(first, dict) and str(first.get("format", "")).startswith(STATS_FORMAT_PREFIX):
        return "stats"
    raise FormatError(f"{name}: not a step log or a replay_stats --json object")


def open_pair(path_a, path_b):
    """Both files opened at their first values, and their kind, the same for both. A step log's
    `Lines` then holds its header's count of patches."""
    lines_a, lines_b = Lines(path_a), Lines(path_b)
    first_a, first_b = lines_a.next(), lines_b.next()
    for lines, first in ((lines_a, first_a), (lines_b, first_b)):
        if first is END:
            raise FormatError(f"{lines.shown_path}: empty")
    kinds = kind_of(lines_a.shown_path, first_a), kind_of(lines_b.shown_path, first_b)
    if kinds[0] != kinds[1]:
        raise FormatError(f"{lines_a.shown_path} is a {kinds[0]} file, "
                          f"{lines_b.shown_path} a {kinds[1]} file")
    if kinds[0] == "steps":
        for lines, first in ((lines_a, first_a), (lines_b, first_b)):
            patches = first.get("patches")
            if type(patches) is not int or patches < 0:
                raise FormatError(f"{lines.shown_path}: its header's \"patches\" is not a count")
            lines.patches = patches
            lines.check_line_feed()
    return kinds[0], (lines_a, lines_b), (first_a, first_b)


# The comparisons.

def compare_stats(a, b, names):
    found = differences(a, b)
    if not found:
        return 0, ["the two objects agree"]
    return 1, [f"the two objects differ in {len(found)} key(s):"] + [
        "  " + both_values(difference, names) for difference in found]


def describe_patch(line):
    """Index, position and text of a patch line."""
    if not isinstance(line, dict):
        return "(not a patch)"
    text = line.get("text")
    text = shown(cut(text, TEXT_SHOWN) if isinstance(text, str) else text)
    return f"patch {shown(line.get('patch'))} at position {shown(line.get('position'))}, text {text}"


def first_difference(lines_a, lines_b):
    """The first patch lines where two logs, read past their headers, differ: (index, a, b), with
    a or b END where that log has ended first (which open_pair's logs with equal headers never
    do: they raise NotWhole); None when they agree. Each `Lines` counts the lines read from its
    file."""
    index = 0
    while True:
        a, b = lines_a.next(), lines_b.next()
        if a is END and b is END:
            return None
        if lines_a.raw != lines_b.raw and not same_value(a, b):
            return index, a, b
        index += 1


def compare_steps(first_a, first_b, lines_a, lines_b, names):
    header_keys = differing_keys(first_a, first_b)
    if header_keys:
        return 1, ["the headers differ: " + ", ".join(header_keys),
                   f"  {names[0]}: {shown(first_a)}",
                   f"  {names[1]}: {shown(first_b)}"]
    difference = first_difference(lines_a, lines_b)
    if difference is None:
        return 0, [f"the two logs agree ({lines_a.number - 1} patch lines)"]
    _, a, b = difference
    found = differences(a, b)
    return 1, ([f"first divergence: {describe_patch(a)}",
                f"  keys that differ ({len(found)}):"] +
               ["    " + both_values(each, names) for each in found] +
               [f"  {names[0]}: {shown(a)}",
                f"  {names[1]}: {shown(b)}"])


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


# The output.

def complain(message):
    """One line on standard error; where even that cannot be written, the status says it all."""
    try:
        sys.stderr.write(f"first_divergence.py: {message}\n")
        sys.stderr.flush()
    except (AttributeError, OSError):  # standard error closed (None), full, or without a reader
        pass


def silence_output():
    """Standard output onto /dev/null, so that the flush at exit finds nothing to fail on."""
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())


def write(status, lines):
    """Prints the lines and returns the status, which a reader that stops early (| head) leaves
    as it is: the answer stands, the rest of the lines is not wanted. Where the output cannot be
    written (closed, full), the status is OUTPUT_FAILED."""
    if sys.stdout is None:
        complain("cannot write the output: standard output is closed")
        return OUTPUT_FAILED
    try:
        # Bytes, not text: the lines are ASCII, whatever the locale's encoding.
        sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("ascii"))
        sys.stdout.flush()
    except BrokenPipeError:
        silence_output()
    except OSError as error:
        silence_output()
        complain(f"cannot write the output: {error.strerror}")
        return OUTPUT_FAILED
    return status


def main(argv):
    arguments = argv[1:]
    if "-h" in arguments or "--help" in arguments:
        return write(0, [__doc__])
    options = [a for a in arguments if a.startswith("-") and a != "-"]
    if options:
        complain(f"unknown option {printable(options[0])} (a file whose name starts with - is "
                 "given as ./NAME); try --help")
        return REFUSED
    if len(arguments) != 2:
        complain("wants two files, A and B; try --help")
        return REFUSED
    try:
        status, lines = first_divergence(*arguments)
    except NotWhole as error:
        return write(NOT_WHOLE, [str(error)])
    except FormatError as error:
        complain(str(error))
        return REFUSED
    except MemoryError:
        complain("out of memory")
        return REFUSED
    return write(status, lines)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
