#!/usr/bin/env python3
"""Builds the EditTrace table from the recorded editing history.

Reads the gzip-compressed JSON history (every patch of every transaction, in file order; the
position and inserted text of each are kept, the deleted count is not used), checks that it is
the expected history, and writes a C++ source holding the table as constant data: each distinct
text stored once, each element a position and the index of its text.

Any problem ends the script with status 1 and one line on standard error, starting
"edit trace: ".
"""

import argparse
import gzip
import hashlib
import json
import sys
import zlib

# What the recorded history must reproduce.
EXPECTED = {
    "patches": 19749,
    "non-empty patches": 17786,
    "empty patches": 1963,
    "inserted characters": 93984,
    "line feeds": 3172,
    "tabs": 6289,
    "one-character texts": 15773,
    "distinct texts": 557,
    "smallest position": 0,
    "largest position": 18568,
    "sum of non-empty positions": 81073859,
    "final length": 93984,
    "final line feeds": 3172,
    # The final text itself: the counts above could all hold for a history changed in a few
    # characters.
    "final text SHA-256": "c674729af545ff20a1bea35cf9b6682cfef018d6707b75a72729cb510594bb36",
    "length after elements 0 to 10": 1416,
    "length after element 11": 2770,
}
LONGEST = (17372, 0, 14888, 531)  # index, position, length, line feeds
TELLING_ROWS = [  # index, position, text length, line feeds
    (0, 0, 1406, 69),
    *[(i, 6 + i, 1, 0) for i in range(1, 11)],
    (11, 0, 1354, 69),
    (13, 8, 10, 0),
    (14, 8, 0, 0),
    (17372, 0, 14888, 531),
    (19747, 2362, 61, 3),
    (19748, 2361, 0, 0),
]
FIRST_EMPTY = 14
LAST_NON_EMPTY = 19747
AT_START = [11, 15, 5216, 5217, 17372]  # non-empty insertions at 0 after element 0
ALLOWED_BYTES = set(range(32, 127)) | {9, 10}


class TraceError(Exception):
    pass


def load_patches(path):
    try:
        with gzip.open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        raise TraceError(f"cannot find {path} (set EDIT_TRACE_FILE to the data file)")
    except (OSError, EOFError, zlib.error) as e:  # a damaged stream is a zlib.error
        raise TraceError(f"cannot read {path}: {e}")
    try:
        doc = json.loads(raw.decode("utf-8"))
    # Also an integer too long for Python to convert; both decoding errors are ValueErrors too.
    except ValueError as e:
        raise TraceError(f"{path} is not valid JSON: {e}")
    except RecursionError:
        raise TraceError(f"{path} nests its values too deeply to be the history")
    if not isinstance(doc, dict) or not isinstance(doc.get("txns"), list):
        raise TraceError(f"{path} has no list of transactions (\"txns\")")
    if doc.get("startContent", "") != "":
        raise TraceError(f"{path} does not start from the empty text")
    patches = []
    for t, txn in enumerate(doc["txns"]):
        if not isinstance(txn, dict) or not isinstance(txn.get("patches"), list):
            raise TraceError(f"transaction {t} of {path} has no list of patches")
        for patch in txn["patches"]:
            if (not isinstance(patch, list) or len(patch) != 3 or type(patch[0]) is not int
                    or type(patch[1]) is not int or not isinstance(patch[2], str)):
                raise TraceError(f"patch {len(patches)} of {path} is not [position, deleted, text]")
            patches.append((patch[0], patch[2]))
    return patches


def check(path, patches):
    def expect(name, found):
        if found != EXPECTED[name]:
            raise TraceError(f"expected {EXPECTED[name]} {name}, found {found} in {path}")

    expect("patches", len(patches))
    for i, (pos, text) in enumerate(patches):
        # (A lone surrogate, which JSON can write, becomes bytes outside ASCII.)
        bad = [b for b in text.encode("utf-8", "surrogatepass") if b not in ALLOWED_BYTES]
        if bad:
            raise TraceError(f"patch {i} of {path} holds byte {bad[0]} (only printable ASCII, tab and line feed)")
        if not -2**31 <= pos < 2**31:
            raise TraceError(f"patch {i} of {path} has a position outside 32 bits")
    non_empty = [(i, p, s) for i, (p, s) in enumerate(patches) if s]
    expect("non-empty patches", len(non_empty))
    expect("empty patches", len(patches) - len(non_empty))
    expect("inserted characters", sum(len(s) for _, s in patches))
    expect("line feeds", sum(s.count("\n") for _, s in patches))
    expect("tabs", sum(s.count("\t") for _, s in patches))
    expect("one-character texts", sum(1 for _, s in patches if len(s) == 1))
    expect("distinct texts", len(set(s for _, s in patches)))
    expect("smallest position", min(p for p, _ in patches))
    expect("largest position", max(p for p, _ in patches))
    expect("sum of non-empty positions", sum(p for _, p, _ in non_empty))

    longest = max(range(len(patches)), key=lambda i: (len(patches[i][1]), -i))
    pos, text = patches[longest]
    if (longest, pos, len(text), text.count("\n")) != LONGEST:
        raise TraceError(f"expected the longest text at element {LONGEST[0]} "
                         f"({LONGEST[2]} characters at {LONGEST[1]}, {LONGEST[3]} line feeds), "
                         f"found element {longest} ({len(text)} at {pos}, {text.count(chr(10))}) in {path}")
    for index, position, length, feeds in TELLING_ROWS:
        p, s = patches[index]
        if (p, len(s), s.count("\n")) != (position, length, feeds):
            raise TraceError(f"expected element {index} to insert {length} characters with {feeds} "
                             f"line feeds at {position}, found {len(s)} with {s.count(chr(10))} at {p} in {path}")
    first_empty = next(i for i, (_, s) in enumerate(patches) if not s)
    if first_empty != FIRST_EMPTY:
        raise TraceError(f"expected element {FIRST_EMPTY} to be the first empty text, found {first_empty} in {path}")
    if non_empty[-1][0] != LAST_NON_EMPTY:
        raise TraceError(f"expected element {LAST_NON_EMPTY} to be the last non-empty text, "
                         f"found {non_empty[-1][0]} in {path}")

    # Replay as plain insertions: every position must lie in the text it is applied to.
    text = ""
    at_start = []
    for i, (p, s) in enumerate(patches):
        if not 0 <= p <= len(text):
            raise TraceError(f"patch {i} of {path} inserts at {p}, outside the text of {len(text)} characters")
        if s:
            if i > 0 and p == 0:
                at_start.append(i)
            if i > 0 and p == len(text):
                raise TraceError(f"patch {i} of {path} inserts at the end of the text")
            text = text[:p] + s + text[p:]
        if i == 10:
            expect("length after elements 0 to 10", len(text))
        if i == 11:
            expect("length after element 11", len(text))
    if at_start != AT_START:
        raise TraceError(f"expected insertions at 0 at elements {AT_START}, found {at_start} in {path}")
    expect("final length", len(text))
    expect("final line feeds", text.count("\n"))
    expect("final text SHA-256", hashlib.sha256(text.encode("ascii")).hexdigest())
    if not text.endswith("\n"):
        raise TraceError(f"expected the final text of {path} to end with a line feed")


# TextReadableChars in common/text.h; the generated source asserts that the two agree.
TEXT_READABLE_CHARS = 16


def c_literal(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")  # keeps "??" sequences literal
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def write_source(out_path, data_path, patches):
    texts = sorted(set(s for _, s in patches), key=lambda s: (len(s), s))
    index = {s: i for i, s in enumerate(texts)}
    # The file's name as printable ASCII: any other character (a line break would end the comment
    # and put the rest of the name into the source as code) is written as "?".
    base = data_path.replace("\\", "/").split("/")[-1]
    name = "".join(c if " " <= c <= "~" else "?" for c in base)
    lines = [
        "// Generated from the recorded editing history " + name,
        "// by trace/generate_edit_trace.py at build time. Do not edit; do not commit.",
        "// Recorded by Joseph Gentle; editing-traces collection, CC BY 4.0.",
        '#include "trace/edit_trace.h"',
        "",
        "namespace {",
    ]
    # Every text's storage is readable up to TextReadableChars bytes from its first character
    # (common/text.h): a shorter text's array is padded with zeros to that size.
    for i, s in enumerate(texts):
        lines.append(f"constexpr char kChars{i}[{max(len(s) + 1, TEXT_READABLE_CHARS)}] = {c_literal(s)};")
    lines.append("}  // namespace")
    lines.append("")
    lines.append(f"static_assert(TextReadableChars == {TEXT_READABLE_CHARS});")
    lines.append(f"static_assert(EditTraceTextCount == {len(texts)});")
    lines.append("constinit TextRep EditTraceTexts[EditTraceTextCount] = {")
    for i, s in enumerate(texts):
        lines.append(f"    {{{{0}}, {len(s)}, kChars{i}}},")
    lines.append("};")
    lines.append("")
    lines.append(f"static_assert(EditTraceLength == {len(patches)});")
    lines.append("constinit const TracePatch EditTrace[EditTraceLength] = {")
    row = []
    for p, s in patches:
        row.append(f"{{{p}, {index[s]}}}")
        if len(row) == 8:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines.append("};")
    source = "\n".join(lines) + "\n"
    try:
        with open(out_path, "w", encoding="ascii") as f:
            f.write(source)
    except OSError as e:
        raise TraceError(f"cannot write {out_path}: {e}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input", required=True, help="the gzip-compressed JSON history")
    parser.add_argument("--output", required=True, help="the C++ source to write")
    args = parser.parse_args()
    try:
        patches = load_patches(args.input)
        check(args.input, patches)
        write_source(args.output, args.input, patches)
    except TraceError as e:
        print(f"edit trace: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
