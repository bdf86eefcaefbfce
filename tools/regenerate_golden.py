#!/usr/bin/env python3
"""Writes the golden files again: the figures of whole traces that the tests pin, one file a
trace in tests/golden/, from what replay_stats prints now.

usage: regenerate_golden.py [--replay-stats PATH] [--traces DIR] [--golden DIR]

For the built-in trace (tests/golden/builtin.json) and each trace file of DIR (default: the
traces/ folder beside $EDIT_TRACE_FILE where that is set as for the build, else
../shared/data/traces/; a file NAME.json.gz or NAME.json gives tests/golden/NAME.json) runs
`replay_stats --json --steps LOG` (default PATH: build/test/tools/replay_stats) and keeps its
JSON object (`stats`), the count of each rope row its step log names (`rope_rows`) and the
SHA-256 of the whole log (`steps_sha256`). Every trace is replayed before any file is written,
so that a replay that fails leaves every golden file as it was; each file is then written to a
new file beside it and renamed over it. Prints, for each golden file, `new`, `unchanged`, or the
figures that changed with their old and new values (or that the old file held no JSON object); a
golden file whose trace is not in DIR is kept as it is, and said so. Exit status: 0 when every file is written, 1 with one line when a
replay or a write fails, 2 on a usage error."""

import argparse
import hashlib
import json
import os
import stat
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)), os.path.join(REPO, "bench")]
import first_divergence  # noqa: E402  (beside this file)
# The public traces, and a directory's trace files, as the bench report and check_port.py list them.
from across_traces import PUBLIC_TRACES, TRACE_SUFFIXES, trace_files  # noqa: E402  (in bench/)

GOLDEN_DIR = os.path.join(REPO, "tests", "golden")
DEFAULT_REPLAY_STATS = os.path.join(REPO, "build", "test", "tools", "replay_stats")
BUILTIN = "builtin"
COMMAND = "python3 tools/regenerate_golden.py"
# The members of a golden file that the tests compare; the others say what the file is.
FIGURES = ("stats", "rope_rows", "steps_sha256")


class Failed(Exception):
    """A replay or a write that failed: one line for standard error."""


def default_traces():
    """The traces folder beside the data file the build reads."""
    data_file = os.environ.get("EDIT_TRACE_FILE")
    if data_file:
        return os.path.join(os.path.dirname(os.path.abspath(data_file)), "traces")
    return PUBLIC_TRACES


def golden_name(trace):
    """The golden file's name without `.json`: `builtin` for the built-in trace (None), else the
    trace file's name without its suffix."""
    if trace is None:
        return BUILTIN
    name = os.path.basename(trace)
    for suffix in sorted(TRACE_SUFFIXES, key=len, reverse=True):
        if name.endswith(suffix):
            return name[:-len(suffix)]
    return name


def golden_path(name, folder=GOLDEN_DIR):
    return os.path.join(folder, name + ".json")


def traces_in(folder):
    """The built-in trace (None), then the trace files of `folder` (none where it is missing), each
    with its golden name; two files of one name (`a.json`, `a.json.gz`) or one named `builtin`
    cannot both have a golden file."""
    traces = [None] + (trace_files(folder) if os.path.isdir(folder) else [])
    names = {}
    for trace in traces:
        name = golden_name(trace)
        if name in names:
            raise Failed(f"{shown_path(names[name] or BUILTIN)} and {shown_path(trace)} would "
                         f"share the golden file {name}.json")
        names[name] = trace
    return names


def measure(replay_stats, trace):
    """The figures a golden file pins for `trace` (None: the built-in one), from one run of
    replay_stats that prints its object and writes its step log."""
    with tempfile.TemporaryDirectory(prefix="regenerate_golden.") as scratch:
        log = os.path.join(scratch, "steps.jsonl")
        command = [replay_stats, "--json", "--steps", log]
        if trace is not None:
            command += ["--trace", trace]
        try:
            result = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL)
        except OSError as error:
            missing = isinstance(error, FileNotFoundError)
            hint = " (build it: cmake --workflow --preset test)" if missing else ""
            raise Failed(f"cannot run {shown_path(replay_stats)}: {error.strerror}{hint}") from None
        if result.returncode != 0:
            told = result.stderr.decode("utf-8", "replace").strip().splitlines()
            raise Failed(f"replay_stats ended with status {result.returncode} on "
                         f"{shown_path(trace or BUILTIN)}"
                         + (f": {first_divergence.printable(told[-1])}" if told else ""))
        try:
            stats = json.loads(result.stdout)
        except ValueError:
            raise Failed("replay_stats printed no JSON object on "
                         f"{shown_path(trace or BUILTIN)}") from None
        digest = hashlib.sha256()
        rows = {}
        with open(log, "rb") as f:
            for line in f:
                digest.update(line)
                for event in json.loads(line).get("rope", {}).get("events", []):
                    if "row" in event:
                        rows[event["row"]] = rows.get(event["row"], 0) + 1
    return {"stats": stats, "rope_rows": dict(sorted(rows.items())),
            "steps_sha256": digest.hexdigest()}


def golden_text(figures):
    """A golden file: the command that makes it, then the figures, one member a line."""
    return json.dumps({"regenerate": COMMAND, **figures}, indent=2) + "\n"


def figures_of(golden):
    """The members of a golden file that the tests compare."""
    return {key: golden[key] for key in FIGURES if key in golden}


def changes(old, new):
    """Where the figures of a golden file and those measured now differ: (key, old, new)."""
    return first_divergence.differences(figures_of(old), figures_of(new))


def value_text(value):
    return first_divergence.value_text(value)


def shown_path(path):
    """A path as the messages show it: from the current folder where it lies inside it."""
    relative = os.path.relpath(path)
    inside = relative != os.pardir and not relative.startswith(os.pardir + os.sep)
    return first_divergence.printable(relative if inside else path)


def write_atomically(path, text):
    """`text` as the file `path`: written whole beside it, then renamed over it, with the mode the
    file had (a new file: the mode the umask gives)."""
    target = os.path.realpath(path)
    folder = os.path.dirname(target)
    try:
        os.makedirs(folder, exist_ok=True)
        try:
            mode = stat.S_IMODE(os.stat(target).st_mode)
        except FileNotFoundError:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        handle, temporary = tempfile.mkstemp(prefix=f".{os.path.basename(target)}.", dir=folder)
        try:
            with os.fdopen(handle, "w", encoding="ascii") as f:
                f.write(text)
                f.flush()
                os.fsync(f.fileno())
            os.chmod(temporary, mode)
            os.replace(temporary, target)
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError as error:
        raise Failed(f"cannot write {shown_path(path)}: {error.strerror}") from None


def read_text(path):
    """The text of the file at `path`, or None where there is none."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return None
    except OSError as error:
        raise Failed(f"cannot read {shown_path(path)}: {error.strerror}") from None


def old_figures(text):
    """The figures of a golden file's old text; None for no file, or one that is not an object."""
    try:
        value = json.loads(text) if text is not None else None
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


def regenerate(replay_stats, traces_folder, golden_folder, out=sys.stdout):
    traces = traces_in(traces_folder)
    measured = {name: measure(replay_stats, trace) for name, trace in traces.items()}
    old = {name: read_text(golden_path(name, golden_folder)) for name in measured}
    for name, figures in measured.items():
        path = golden_path(name, golden_folder)
        text = golden_text(figures)
        if old[name] != text:
            write_atomically(path, text)
        before = old_figures(old[name])
        changed = changes(before, figures) if before is not None else []
        told = ("new" if old[name] is None else
                "written again, it was not a JSON object" if before is None else
                "unchanged" if not changed else
                f"{len(changed)} figure{'s' if len(changed) > 1 else ''} changed")
        print(f"{shown_path(path)}: {told}", file=out)
        for key, was, now in changed:
            print(f"  {key}: {value_text(was)} -> {value_text(now)}", file=out)
    names = os.listdir(golden_folder) if os.path.isdir(golden_folder) else []
    for file_name in sorted(names):
        name = file_name[:-len(".json")]
        if file_name.endswith(".json") and not file_name.startswith(".") and name not in measured:
            print(f"{shown_path(golden_path(name, golden_folder))}: kept as it is, no trace of "
                  f"that name in {shown_path(traces_folder)}", file=out)


def main():
    parser = argparse.ArgumentParser(
        prog="regenerate_golden.py", description=__doc__.split("\n\n")[0],
        epilog="\n\n".join(__doc__.split("\n\n")[2:]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--replay-stats", default=DEFAULT_REPLAY_STATS, metavar="PATH",
                        help="the replay_stats to run (default: build/test/tools/replay_stats)")
    parser.add_argument("--traces", default=default_traces(), metavar="DIR",
                        help="the folder of the public traces")
    parser.add_argument("--golden", default=GOLDEN_DIR, metavar="DIR",
                        help="the folder of the golden files (default: tests/golden)")
    options = parser.parse_args()
    try:
        regenerate(options.replay_stats, options.traces, options.golden)
    except Failed as failure:
        print(f"regenerate_golden.py: {failure}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
