#!/usr/bin/env python3
"""Checks a port of the benchmark against this project on every public trace.

usage: check_port.py --port 'COMMAND {trace}' [--port-steps 'COMMAND {trace} {steps}']
                     [--replay-stats PATH] [--timeout SECONDS] [TRACE...]

For each trace (default: the built-in trace's data file, $EDIT_TRACE_FILE where that is set as
for the build, then every trace file in ../shared/data/traces/; in a clone made away from
shared/, `. tools/set_up.sh` sets $EDIT_TRACE_FILE to the data beside its origin) runs this
project's `replay_stats --json --trace TRACE` and the port's command, with {trace} replaced by
the trace's path, and compares the two JSON objects key by key.
Where they differ and --port-steps is given, both write their step logs ({steps}: a file the
port's command must write) and the first patch where they part is found. The commands run
without a shell, split into words as a POSIX shell would split them; a path replaced into a
command is one word, whatever characters it holds. Ends with a table, one row a trace; a trace's
name, a line of a command's standard error or a port's key that is not printable ASCII free of
" and \\ is shown as an ASCII JSON string. Exit status: 0 when the port agrees on every trace, 1
when it does not (it differs, crashes, runs out of time or prints no JSON object), 2 on a usage
error (no trace given and none found among the defaults is one)."""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)), os.path.join(REPO, "bench")]
import first_divergence  # noqa: E402  (beside this file)
# The public traces, and a directory's trace files, as the bench report across traces lists them.
from across_traces import PUBLIC_TRACES, trace_files  # noqa: E402  (in bench/)

DATA = os.path.join(os.path.dirname(REPO), "shared", "data")
BUILTIN_TRACE = os.path.join(DATA, "sveltecomponent.json.gz")
REPLAY_STATS_BUILDS = ["build/test/tools/replay_stats", "build/asan/tools/replay_stats"]


def default_traces():
    """The built-in trace's data file, where the build takes it from, and the public traces."""
    # The build reads the data file named by EDIT_TRACE_FILE (a relative name from the project's
    # folder); named there, it is checked even when missing, so that a wrong name shows in the
    # table instead of a trace left out.
    named = os.environ.get("EDIT_TRACE_FILE")
    if named:
        traces = [os.path.normpath(os.path.join(REPO, named))]
    else:
        traces = [BUILTIN_TRACE] if os.path.isfile(BUILTIN_TRACE) else []
    if os.path.isdir(PUBLIC_TRACES):
        traces += trace_files(PUBLIC_TRACES)
    return traces


def command_words(template, **values):
    """The words of a command template, each {trace} or {steps} replaced by its value within its
    word (in one pass: a value is never read for a name)."""
    names = re.compile(r"\{(" + "|".join(values) + r")\}")
    return [names.sub(lambda m: values[m.group(1)], word) for word in shlex.split(template)]


class Run:
    """One command's outcome: its JSON object, or why there is none."""

    def __init__(self, words, timeout, stdout=subprocess.PIPE):
        self.value, self.problem = None, None
        try:
            done = subprocess.run(words, stdout=stdout, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            self.problem = f"no answer within {timeout:g} s"
            return
        except OSError as error:
            self.problem = f"cannot run: {error.strerror}"
            return
        if done.returncode != 0:
            detail = done.stderr.decode("utf-8", "replace").strip().splitlines()
            signal = f"signal {-done.returncode}" if done.returncode < 0 else None
            self.problem = signal or f"status {done.returncode}"
            if detail:
                last = first_divergence.cut(detail[-1], 80)
                self.problem += ": " + first_divergence.printable(last)
            return
        if stdout is not subprocess.PIPE:
            self.value = True
            return
        try:
            self.value = json.loads(done.stdout)
        except ValueError:
            self.problem = "no JSON object on standard output"
            return
        if not isinstance(self.value, dict):
            self.value, self.problem = None, "standard output is JSON but not an object"


def first_divergent_patch(ours_words, port_template, trace, timeout):
    """The first patch where the step logs part, as a short text, or why it is not known."""
    with tempfile.TemporaryDirectory(prefix="check_port.") as scratch:
        ours, theirs = os.path.join(scratch, "ours.jsonl"), os.path.join(scratch, "port.jsonl")
        for label, words in (("ours", ours_words + ["--steps", ours]),
                             ("port", command_words(port_template, trace=trace, steps=theirs))):
            run = Run(words, timeout, stdout=subprocess.DEVNULL)
            if run.problem:
                return f"{label} step log: {run.problem}"
        try:
            # Ours is a step log: a port's file of another kind is refused here.
            _, lines, firsts = first_divergence.open_pair(ours, theirs)
            if first_divergence.differing_keys(*firsts):
                return "the step logs' headers differ"
            difference = first_divergence.first_difference(*lines)
        except first_divergence.FormatError as error:
            return first_divergence.cut(str(error), 80)  # its names are shown escaped
        return "the step logs agree" if difference is None else f"patch {difference[0]}"


def check(trace, options):
    """A row of the table: trace, verdict, first differing key, first divergent patch."""
    ours_words = [options.replay_stats, "--trace", trace]
    ours = Run(ours_words + ["--json"], options.timeout)
    name = first_divergence.printable(os.path.basename(trace))
    if ours.problem:
        return [name, "not checked", f"replay_stats: {ours.problem}", ""]
    port = Run(command_words(options.port, trace=trace), options.timeout)
    if port.problem:
        return [name, "fails", port.problem, ""]
    keys = first_divergence.differing_keys(ours.value, port.value)
    if not keys:
        return [name, "agrees", "", ""]
    patch = ""
    if options.port_steps:
        patch = first_divergent_patch(ours_words, options.port_steps, trace, options.timeout)
    return [name, "differs", first_divergence.printable(keys[0]), patch]


def print_table(rows):
    header = ["trace", "verdict", "first differing key", "first divergent patch"]
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    for row in [header, ["-" * w for w in widths]] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())


def main(argv):
    parser = argparse.ArgumentParser(
        prog="check_port.py", description=__doc__.split("\n\n")[1],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", required=True, help="the port's command: 'COMMAND {trace}'")
    parser.add_argument("--port-steps", help="the port's step-log command: 'COMMAND {trace} {steps}'")
    parser.add_argument("--replay-stats", help="this project's replay_stats (default: a build's)")
    parser.add_argument("--timeout", type=float, default=600, help="seconds a command may take")
    parser.add_argument("traces", nargs="*", metavar="TRACE")
    options = parser.parse_args(argv[1:])
    if "{trace}" not in options.port:
        parser.error("--port needs {trace} in its command")
    if options.port_steps and not ("{trace}" in options.port_steps and
                                   "{steps}" in options.port_steps):
        parser.error("--port-steps needs {trace} and {steps} in its command")
    if options.replay_stats is None:
        found = [os.path.join(REPO, p) for p in REPLAY_STATS_BUILDS
                 if os.access(os.path.join(REPO, p), os.X_OK)]
        if not found:
            parser.error("no replay_stats built (cmake --workflow --preset test); "
                         "or give --replay-stats")
        options.replay_stats = found[0]
    traces = options.traces or default_traces()
    if not traces:
        parser.error(f"no trace given, and none found in {first_divergence.printable(DATA)}")
    rows = []
    for trace in traces:
        print(f"checking {first_divergence.printable(trace)}", file=sys.stderr)
        rows.append(check(trace, options))
    print_table(rows)
    return 0 if all(row[1] == "agrees" for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
