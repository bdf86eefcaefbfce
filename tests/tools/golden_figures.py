"""The golden files of tests/golden/: the figures of whole traces that the tests pin where the
rules' own check values do not give them, one file a trace, made by tools/regenerate_golden.py.
A test reads a figure here by its key and, where it differs, says which key of which file and how
to regenerate the files after an intended change of a rule."""

import json
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import regenerate_golden  # noqa: E402  (in tools/)

GOLDEN_DIR = regenerate_golden.GOLDEN_DIR


def path_of(name):
    return regenerate_golden.golden_path(name)


def shown(name):
    """A golden file as the messages name it: from the repository's top."""
    return os.path.relpath(path_of(name), REPO)


def load(name):
    """The golden file `name` (`builtin`, or a trace file's name without its suffix)."""
    try:
        with open(path_of(name), encoding="utf-8") as f:
            return json.load(f)
    except ValueError as error:
        raise AssertionError(f"{shown(name)} is not JSON ({error}).\n{how_to_regenerate()}")


def names():
    """The golden files there are, by name."""
    return sorted(file[:-len(".json")] for file in os.listdir(GOLDEN_DIR)
                  if file.endswith(".json") and not file.startswith("."))


def how_to_regenerate(replay_stats=None, traces=None):
    """The command that writes the golden files again, for the build and traces a test used."""
    command = regenerate_golden.COMMAND
    if replay_stats:
        command += f" --replay-stats {replay_stats}"
    if traces:
        command += f" --traces {traces}"
    return ("After an intended change (of a rule, or of the data), regenerate the golden files "
            f"from the repository's top and review the figures it says changed:\n  {command}")


def figure(name, *keys):
    """One figure of a golden file by its keys ("stats", "text_sha256"), and the words that name
    it in a failure message."""
    value, key = load(name), ".".join(keys)
    told = f"{key} of {shown(name)}\n{how_to_regenerate()}"
    for part in keys:
        if not isinstance(value, dict) or part not in value:
            raise AssertionError(f"{shown(name)} has no {key}.\n{how_to_regenerate()}")
        value = value[part]
    return value, told


def mismatch(name, measured, replay_stats=None, traces=None):
    """What a test says when the figures measured now are not those of the golden file `name`;
    "" when they are."""
    differing = regenerate_golden.changes(load(name), measured)
    if not differing:
        return ""
    lines = [f"{shown(name)} does not hold what replay_stats gives now, at "
             f"{len(differing)} key{'s' if len(differing) > 1 else ''}:"]
    lines += [f"  {key}: {regenerate_golden.value_text(golden)} in the golden file, "
              f"{regenerate_golden.value_text(now)} now" for key, golden, now in differing]
    return "\n".join(lines + [how_to_regenerate(replay_stats, traces)])
