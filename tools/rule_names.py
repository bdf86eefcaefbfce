"""The rules of both structures, by the names the step log gives them, read from the porting
guide's tables of the step log (docs/porting.md: its one list of them), and the counts of a step
log's events by rule."""

import os
import re

GUIDE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "docs",
                     "porting.md")

# A recipe whose count is never 0: ConcatHead takes k + 1 >= 1 entries of the cut piece, and
# Splice every entry of a cut piece that has at least one.
NEVER_COUNT_0 = ("ConcatHead", "Splice")


def table_row(guide, first_cell):
    """The guide's line of the table row whose first cell is `first_cell`."""
    for line in guide.splitlines():
        if line.startswith(f"| {first_cell} |"):
            return line
    raise LookupError(f"docs/porting.md has no table row {first_cell}")


def quoted_names(text, pattern):
    """The names in backquotes that match `pattern`, in order, each once."""
    names = []
    for name in re.findall(r"`([^`]+)`", text):
        if re.fullmatch(pattern, name) and name not in names:
            names.append(name)
    return names


def rules(guide_path=GUIDE):
    """Every rule as (kind, name): the gap's paths, each assembly kind at count 0 (where it can
    be 0) and above 0, the leaf cases, and the rows of the rebuilding tables and the root's."""
    with open(guide_path, encoding="utf-8") as f:
        readme = f.read()
    gap_events = table_row(readme, "`gap.events`")
    names, kinds = gap_events.split("NAME one of", 1)[1].split("KIND one of", 1)
    paths = quoted_names(names, r"(gap|right|left)_[a-z]+(_[a-z]+)*")
    kinds = quoted_names(kinds, r"[A-Z][A-Za-z]+")
    cases = quoted_names(table_row(readme, "`rope.events`"), r"[SEM][1-4]")
    rows = []
    for table in ("after a left child", "after a right child", "at a `UnaryNode`",
                  "at the root (`resolveRoot`)"):
        rows += quoted_names(table_row(readme, table), r"(left|right|unary|root)\.[a-z_]+")
    found = [("path", name) for name in paths]
    for kind in kinds:
        if kind not in NEVER_COUNT_0:
            found.append(("assembly", f"{kind} count 0"))
        found.append(("assembly", f"{kind} count above 0"))
    found += [("leaf case", name) for name in cases] + [("row", name) for name in rows]
    return found


def line_rules(line):
    """The rules a step log's patch line says were taken, one item for each time."""
    taken = []
    for event in line["gap"]["events"]:
        if "path" in event:
            taken.append(("path", event["path"]))
        else:
            size = "count 0" if event["count"] == 0 else "count above 0"
            taken.append(("assembly", f"{event['assembly']} {size}"))
    for event in line["rope"]["events"]:
        if "leaf_case" in event:
            taken.append(("leaf case", event["leaf_case"]))
        else:
            taken.append(("row", event["row"]))
    return taken
