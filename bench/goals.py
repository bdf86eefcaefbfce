"""The speed goals of the two structures, each judged from the figures of one trace: the ratio of
a structure's median to that of the fastest peer of its mode, or to the std::string replay's.

Handed over, GapBuffer leads every peer on every trace; LineRope leads every peer on every trace
whose final text is longer than 30,000 characters and is within 1.5 times the fastest peer's
time elsewhere; on the built-in trace GapBuffer takes at most 0.10 and LineRope at most 0.19 of
std::string's time. Persistent, GapBuffer is at least 3 times as fast as the fastest persistent
peer and LineRope at least 1.5 times, on every trace, and LineRope takes at most 0.35 of
std::string's time (handed over) on the built-in trace. Keeping every version has no speed goal:
what a version holds is fixed by the rules."""

from bench_runs import HANDED_OVER, PERSISTENT, against_goal

LONG_TEXT = 30_000  # characters of a final text beyond which LineRope is to lead every peer
BUILTIN = "builtin"

# A goal: what it says, the figure it bounds ("ratio_to_fastest_peer" or "ratio_to_string"),
# the comparison, the bound and the bound as shown.
LEADS = ("leads every peer", "ratio_to_fastest_peer", "<", 1.0, "1")


def within(times, shown):
    return (f"within {shown}× of the fastest peer", "ratio_to_fastest_peer", "<=", times, shown)


def faster(times, shown):
    return (f"{shown}× as fast as the fastest peer", "ratio_to_fastest_peer", "<=", 1 / times,
            f"1/{shown}")


def of_string(bound, shown):
    return (f"at most {shown} of std::string", "ratio_to_string", "<=", bound, shown)


def goals_of(mode, shown, trace, final_length):
    """The goals of the structure shown as `shown` in `mode` on a trace named `trace` whose text
    ends with `final_length` characters."""
    builtin = trace == BUILTIN
    if mode == HANDED_OVER and shown == "GapBuffer":
        return [LEADS] + ([of_string(0.10, "0.10")] if builtin else [])
    if mode == HANDED_OVER and shown == "LineRope":
        return [LEADS if final_length > LONG_TEXT else within(1.5, "1.5")] + \
            ([of_string(0.19, "0.19")] if builtin else [])
    if mode == PERSISTENT and shown == "GapBuffer":
        return [faster(3, "3")]
    if mode == PERSISTENT and shown == "LineRope":
        return [faster(1.5, "1.5")] + ([of_string(0.35, "0.35")] if builtin else [])
    return []


def judged(mode, shown, result, trace, final_length):
    """Each goal of the structure with its figure and whether it is met: a list of objects with
    `goal`, `figure`, `bound`, `value` (None where the figure is missing) and `met` (None then)."""
    out = []
    for statement, figure, comparison, bound, bound_shown in goals_of(mode, shown, trace,
                                                                       final_length):
        value = result.get(figure)
        holds = (lambda v, b=bound: v < b) if comparison == "<" else (lambda v, b=bound: v <= b)
        out.append({"goal": statement, "figure": figure,
                    "comparison": "≤" if comparison == "<=" else comparison, "bound": bound,
                    "bound_shown": bound_shown, "value": value,
                    "met": None if value is None else holds(value),
                    "shown": None if value is None else
                    against_goal(value, bound, holds=holds)})
    return out


def goal_text(goal):
    """A judged goal in a table: the figure's column, the comparison and the verdict."""
    column = "× peer" if goal["figure"] == "ratio_to_fastest_peer" else "× string"
    if goal["met"] is None:
        return f"{column} {goal['comparison']} {goal['bound_shown']} -"
    verdict = "met" if goal["met"] else "not met"
    return f"{column} {goal['shown']} {goal['comparison']} {goal['bound_shown']} {verdict}"
