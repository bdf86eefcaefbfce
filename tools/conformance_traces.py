#!/usr/bin/env python3
"""Writes the conformance traces: a small set of deterministic editing histories, in the public
editing-traces format that `replay_stats --trace` reads, that together take every rule of both
structures: every gap path, recipe kind (count 0 and above), leaf case and rebuilding row
(tools/check_port.py replays them beside the public traces).

usage: conformance_traces.py FOLDER

The traces are made here each time, never stored: the same files on every run, on any machine
and any Python 3 (the random histories draw from a generator of their own, not from `random`).
Exit status: 0 when every trace is written, 1 with one line when one cannot be, 2 for a usage
error."""

import json
import os
import sys

JOIN_CHAR_LIMIT, JOIN_BREAK_LIMIT = 1024, 32  # the gap buffer's join test
LEAF_CHAR_LIMIT, LEAF_BREAK_LIMIT = 1024, 128  # the rope's fit test


class SplitMix64:
    """A small generator whose numbers are fixed by its seed alone."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def chance(self, per_thousand):
        return self.below(1000) < per_thousand


class History:
    """Patches [position, 0, text] and the length of the text they make."""

    def __init__(self):
        self.patches, self.length = [], 0

    def insert(self, position, text):
        self.patches.append([position, 0, text])
        self.length += len(text)

    def append(self, text):
        self.insert(self.length, text)


def lines(breaks, chars=None):
    """A text of `chars` characters (default `breaks`) ending in `breaks` line feeds."""
    chars = breaks if chars is None else chars
    return "x" * (chars - breaks) + "\n" * breaks


def join_limits():
    """Joins exactly at each limit and one past it, at the gap (the gap buffer joins the text to
    the piece before the gap) and at the end of the rope's last leaf (E1, then E2)."""
    h = History()
    h.append("x" * 1000)
    h.append("x" * (JOIN_CHAR_LIMIT - 1000))  # 1,024 characters: joined, in both structures
    h.append("x")  # one past: a piece and a leaf of its own
    h.append(lines(20))
    h.append(lines(JOIN_BREAK_LIMIT - 20))  # 32 entries: joined
    h.append(lines(1))  # 33: a piece of its own; the rope's leaf takes it (well below 128)
    h.append(lines(LEAF_BREAK_LIMIT - 33))  # the rope's last leaf (20 + 12 + 1 before) at 128
    h.append(lines(1))  # 129: the rope's E2
    # Cuts at their limits: of the 1,024-character piece, the text joins the prefix (moving left,
    # then right in the 1,025th character's piece); a text of 33 entries joins a prefix without
    # line breaks (k = -1 lets k + t <= 32 pass with t = 33): a piece of 33 entries; one of 34
    # goes before a piece as a piece of its own; a 10-character piece and a 1,014-character text
    # make one piece of exactly 1,024.
    h.insert(2, "a")
    h.insert(5, "x" * 10)
    h.insert(7, lines(JOIN_BREAK_LIMIT + 1))
    h.insert(3, lines(JOIN_BREAK_LIMIT + 2))
    h.insert(1, "x" * (JOIN_CHAR_LIMIT - 10))
    # Texts over every limit, inside a piece and a leaf: three pieces, M4.
    h.insert(h.length // 2, lines(LEAF_BREAK_LIMIT + 1, LEAF_CHAR_LIMIT + 200))
    h.insert(h.length // 3, "x" * (LEAF_CHAR_LIMIT * 2))
    return h


def crlf_seams():
    """Carriage returns and line feeds that meet across pieces and leaves: a CR before an LF
    inserted after it (two entries, never rescanned), a cut between CR and LF, a lone CR."""
    h = History()
    h.append("a\r")
    h.append("\nb")  # the LF after the CR is an entry of its own
    h.insert(2, "c")  # between CR and LF
    h.append("d\r\ne")
    h.insert(h.length - 2, "\r")  # into a CR LF, between the two
    h.insert(h.length - 1, "f\n")
    h.insert(0, "\r\n\r")
    h.insert(3, "\n")
    return h


def outside_positions():
    """Positions below 0 and beyond the end, with the gap inside the text, so that the walk
    passes every piece and the text goes to the very start or end."""
    h = History()
    for piece in ("one\n", "x" * 1020, "two", "x" * 1020, "three\n"):
        h.append(piece)
    h.insert(2000, "g")  # the gap inside
    h.insert(h.length + 5, "end\n")
    h.insert(-3, "start")
    h.insert(h.length + 1, "x" * 1100)
    h.insert(-1, "x" * 1100)
    h.insert(-2**31, "min")
    h.insert(2**31 - 1, "max")
    return h


def random_history(seed, patches, big_per_thousand, break_per_thousand):
    """Typing-like edits near a cursor that sometimes jumps, with texts of every size: most of a
    few characters, some near or past each limit, with line feeds, lone CRs and CR LF."""
    rng, h = SplitMix64(seed), History()
    cursor = 0
    for _ in range(patches):
        if rng.chance(big_per_thousand):
            low, high = [(20, 40), (300, 700), (1000, 1030), (1100, 2500)][rng.below(4)]
            size = rng.between(low, high)
        else:
            size = rng.between(1, 4)
        text = []
        for _ in range(size):
            roll = rng.below(1000)
            if roll < break_per_thousand:
                text.append(["\n", "\r", "\r\n"][rng.below(3)])
            else:
                text.append("x")
        text = "".join(text)
        roll = rng.below(100)
        if roll < 50:
            position = cursor
        elif roll < 80:
            position = rng.between(0, h.length)
        elif roll < 90:
            position = max(0, cursor - rng.between(1, 40))
        elif roll < 95:
            position = -rng.between(0, 3)
        else:
            position = h.length + rng.between(0, 3)
        h.insert(position, text)
        cursor = min(max(position, 0), h.length - len(text)) + len(text)
    return h


def boundary_history(seed, patches, sizes):
    """Texts of the given sizes put at the start or the end of an earlier text, or inside it,
    chosen at random: the rope's leaves, cut and joined where the texts meet, then take the rare
    rows of a deep tree (texts over `LeafCharLimit` stay leaves of their own). The history keeps
    the lengths of the texts in text order, a text cut by a later one as its two parts."""
    rng, h = SplitMix64(seed), History()
    parts = []
    for _ in range(patches):
        size = sizes[rng.below(len(sizes))]
        if not parts:
            h.insert(0, "x" * size)
            parts.append(size)
            continue
        index = rng.below(len(parts))
        start = sum(parts[:index])
        where = rng.below(10)
        if where < 3:
            offset = 0
        elif where < 6:
            offset = parts[index]
        else:
            offset = rng.between(0, parts[index])
        h.insert(start + offset, "x" * size)
        cut = [part for part in (offset, parts[index] - offset) if part]
        parts[index:index + 1] = cut[:1] + [size] + cut[1:] if offset else [size] + cut
    return h


def traces():
    """The traces by file name."""
    return {
        "join_limits.json": join_limits(),
        "crlf_seams.json": crlf_seams(),
        "outside_positions.json": outside_positions(),
        "random_small_texts.json": random_history(1, 3000, 20, 30),
        "random_many_breaks.json": random_history(2, 3000, 60, 250),
        "random_large_texts.json": random_history(3, 2000, 150, 10),
        # Seeds that a search found to take the rows of a deep tree, where a join of two leaves
        # below U(U(t)), or below U(x) beside U(y), makes a Merged result that is a UnaryNode:
        # root.merged_unary, left.merged_beside_unary, left.merged_beside_binary_unary and
        # right.merged_beside_binary_unary;
        "deep_tree_a.json": boundary_history(24401, 85, (1, 300, 1100)),
        # left.merged_beside_unary_binary and right.merged_beside_binary_binary;
        "deep_tree_b.json": boundary_history(9384, 308, (1, 2, 3, 4, 1100, 2000)),
        # left.merged_beside_binary_binary;
        "deep_tree_c.json": boundary_history(16353, 299, (1, 2, 1100)),
        # right.merged_beside_unary_binary, at its last patch.
        "deep_tree_d.json": boundary_history(30854, 944, (1, 300, 1100)),
    }


def write_traces(folder):
    """Writes every trace into `folder` (which must exist) and returns their paths, in order."""
    paths = []
    for name, history in traces().items():
        path = os.path.join(folder, name)
        with open(path, "w", encoding="ascii") as f:
            json.dump({"startContent": "", "txns": [{"patches": history.patches}]}, f)
        paths.append(path)
    return paths


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        wants_help = len(argv) == 2
        print(__doc__ if wants_help else "conformance_traces.py: wants one FOLDER; try --help",
              file=sys.stdout if wants_help else sys.stderr)
        return 0 if wants_help else 2
    try:
        write_traces(argv[1])
    except OSError as error:
        print(f"conformance_traces.py: cannot write a trace: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
