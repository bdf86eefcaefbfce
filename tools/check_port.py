#!/usr/bin/env python3
"""Checks a port of the benchmark against this project on the conformance traces and every
public trace.

usage: check_port.py --port 'COMMAND {trace}'
                     [--port-steps 'COMMAND {trace} {steps} [{digest_every}]']
                     [--digest-every K] [--replay-stats PATH] [--timeout SECONDS] [--keep DIR]
                     [TRACE...]

For each trace (default: the built-in trace's data file, $EDIT_TRACE_FILE where that is set as
for the build, every trace file in ../shared/data/traces/, then the conformance traces, made
afresh by tools/conformance_traces.py; in a clone made away from shared/, `. tools/set_up.sh`
sets $EDIT_TRACE_FILE to the data beside its origin) runs this project's
`replay_stats --json --trace TRACE --steps LOG` and the port's command, with {trace} replaced by
the trace's path, and compares the two JSON objects key by key. Where --port-steps is given, the
port's command writes its step log to {steps}, with the three digests on every K-th patch line
where it holds {digest_every} (replaced by K, --digest-every, default 1), and the two logs are
always compared: the first patch where they part is named, with both lines' events in full.
The trace's name alone (`builtin` against a file's name) is not a difference. The commands run
without a shell, split into words as a POSIX shell would split them, in a process group of their
own with no standard input; a path replaced into a command is one word, whatever characters it
holds. Ends with a table, one row a trace, then the details of each difference and how often the
checked traces took each rule, naming those never taken. A trace's name, a line of a command's
standard error or a port's key that is not printable ASCII free of " and \\ is shown as an ASCII
JSON string. Exit status: 0 when the port agrees on every trace, 1 when it does not (it differs,
crashes, runs out of time, prints too much or no JSON object), 2 on a usage error (one line), 3
when the compared files have no folder (no writable temporary folder, --keep not writable), 4
when the report cannot be written (standard output closed or full, a reader that stops early)."""

import argparse
import collections
import json
import math
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)), os.path.join(REPO, "bench")]
import conformance_traces  # noqa: E402  (beside this file)
import first_divergence  # noqa: E402
import rule_names  # noqa: E402
# The public traces, and a directory's trace files, as the bench report across traces lists them.
from across_traces import PUBLIC_TRACES, trace_files  # noqa: E402  (in bench/)

DATA = os.path.join(os.path.dirname(REPO), "shared", "data")
BUILTIN_TRACE = os.path.join(DATA, "sveltecomponent.json.gz")
REPLAY_STATS_BUILDS = ["build/test/tools/replay_stats", "build/asan/tools/replay_stats"]
DEFAULT_TIMEOUT = 600  # seconds; automerge-paper's log, the longest, takes a few
LONGEST_TIMEOUT = 7 * 24 * 3600
STDOUT_KEPT = 64 * 1024 * 1024  # a --json object is a few KiB: beyond this the port fails
STDERR_KEPT = 64 * 1024  # of standard error only the end is shown
NAME_ONLY = "trace"  # the member that names the trace, in the object and the log's header
CANNOT_CHECK = 3  # no folder for the compared files
OUTPUT_FAILED = 4  # the report or the help could not be written (as in first_divergence.py)


class UsageError(Exception):
    pass


class Parser(argparse.ArgumentParser):
    """Usage errors in one line, status 2."""

    def error(self, message):
        raise UsageError(message)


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
    """The words of a command template, each {name} of `values` replaced by its value within its
    word (in one pass: a value is never read for a name)."""
    names = re.compile(r"\{(" + "|".join(values) + r")\}")
    return [names.sub(lambda m: values[m.group(1)], word) for word in shlex.split(template)]


def end_group(process):
    """Ends the process's whole group (it leads one of its own), children of a wrapper too."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class BoundedReader(threading.Thread):
    """Reads a pipe to its end in the background, keeping at most `limit` bytes of it: the first
    (standard output, where more ends the port) or, with `keep_end`, the last (standard
    error)."""

    def __init__(self, stream, limit, keep_end):
        super().__init__(daemon=True)
        self.stream, self.limit, self.keep_end = stream, limit, keep_end
        self.kept, self.over = bytearray(), threading.Event()
        self.start()

    def run(self):
        while chunk := self.stream.read1(65536):
            self.kept += chunk
            if len(self.kept) > self.limit:
                self.over.set()
                if self.keep_end:
                    del self.kept[:-self.limit]
                else:
                    del self.kept[self.limit:]


class Run:
    """One command's outcome: its JSON object (or True where its output is a file), or why there
    is none."""

    def __init__(self, words, timeout, wants_object=True):
        self.value, self.problem = None, None
        try:
            process = subprocess.Popen(words, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
        except OSError as error:
            self.problem = f"cannot run: {error.strerror}"
            return
        out = BoundedReader(process.stdout, STDOUT_KEPT, keep_end=False)
        err = BoundedReader(process.stderr, STDERR_KEPT, keep_end=True)
        status = finished(process, out.over, timeout)
        end_group(process)  # what the port left running goes too
        process.wait()
        for reader in (out, err):
            reader.join(5)
            reader.stream.close()
        if status is None:
            self.problem = f"no answer within {timeout:g} s"
        elif out.over.is_set():
            self.problem = f"more than {STDOUT_KEPT // (1024 * 1024)} MiB on standard output"
        elif status != 0:
            self.problem = f"signal {-status}" if status < 0 else f"status {status}"
            detail = err.kept.decode("utf-8", "replace").strip().splitlines()
            if detail:
                last = first_divergence.cut(detail[-1], 80)
                self.problem += ": " + first_divergence.printable(last)
        elif not wants_object:
            self.value = True
        else:
            self.value = json_object(out.kept)
            if self.value is None:
                self.problem = "no JSON object on standard output"


def finished(process, over, timeout):
    """The process's exit status, or None when it took longer than `timeout` seconds; one that
    has printed more than is kept is ended at once."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return process.wait(timeout=max(0, min(0.2, deadline - time.monotonic())))
        except subprocess.TimeoutExpired:
            if over.is_set():
                end_group(process)
                return process.wait()
            if time.monotonic() >= deadline:
                return None


def json_object(data):
    """The JSON object that `data` holds, or None."""
    try:
        value = json.loads(data)
    except (ValueError, RecursionError):
        return None
    return value if isinstance(value, dict) else None


def without_name(found, ours, port):
    """The differences (`first_divergence.differences`), the trace's name left out where both
    sides give one: `builtin` and a file's name agree, a name missing or of another type does
    not."""
    named = all(isinstance(side.get(NAME_ONLY), str) for side in (ours, port))
    return [d for d in found if not (named and d[0] == NAME_ONLY)]


def full(value):
    """A value as one line of ASCII JSON, whole; `missing` where one side lacks it."""
    if value is first_divergence.MISSING:
        return "missing"
    return json.dumps(value, ensure_ascii=True)


class LogComparison:
    """Where two step logs part: `summary` for the table ("the step logs agree", or the first
    divergent patch), and `details`, the lines that show the divergence whole."""

    AGREE = "the step logs agree"

    def __init__(self, ours, theirs):
        self.summary, self.details = self.AGREE, []
        try:
            _, lines, headers = first_divergence.open_pair(ours, theirs)
            header_keys = [path for path, _, _ in
                           without_name(first_divergence.differences(*headers), *headers)]
            if header_keys:
                self.summary = "the step logs' headers differ"
                self.details = ["  step log headers differ in " + ", ".join(header_keys),
                                f"    ours: {full(headers[0])}", f"    port: {full(headers[1])}"]
                return
            difference = first_divergence.first_difference(*lines)
        except first_divergence.FormatError as error:
            self.summary = first_divergence.cut(str(error), 80)  # its names are shown escaped
            self.details = ["  " + str(error)]
            return
        if difference is None:
            held, promised = lines[0].number - 1, headers[0].get("patches")
            if held != promised:  # both logs cut off alike: no agreement either
                self.summary = "the step logs are not whole"
                self.details = [f"  both logs hold {held} patch lines; "
                                f"their headers give {full(promised)}"]
            return
        index, a, b = difference
        self.summary = f"patch {index}"
        self.details = [f"  first divergent patch: {index}"] + divergent_lines(a, b)


def divergent_lines(a, b):
    """The two lines of the first divergent patch: every key that differs with both values, then
    both sides' events, whole."""
    ended = [side for side, line in (("ours", a), ("port", b)) if line is first_divergence.END]
    if ended:
        return [f"    {side}: the log ends before this patch" for side in ended]
    found = first_divergence.differences(a, b)
    # A path of `differences` is ASCII without control characters: shown as it is.
    out = ["    keys that differ: " + ", ".join(path for path, _, _ in found)]
    for path, ours, port in found:
        out += [f"      {path}:", f"        ours: {full(ours)}", f"        port: {full(port)}"]
    for side, line in (("ours", a), ("port", b)):
        for part in ("gap", "rope"):
            events = line.get(part, {}).get("events") if isinstance(line.get(part), dict) else None
            out.append(f"    {side} {part} events: {full(events)}")
    return out


def count_rules(log_path, counts):
    """Adds the rules that each patch line of our step log took to `counts`."""
    with open(log_path, encoding="utf-8") as f:
        f.readline()  # the header
        for line in f:
            for rule in rule_names.line_rules(json.loads(line)):
                counts[rule] += 1


class Check:
    """One trace checked: a row of the table and the lines that tell its differences."""

    def __init__(self, trace, folder, options, counts):
        self.name = first_divergence.printable(os.path.basename(trace))
        self.details = []
        ours_log, port_log = os.path.join(folder, "ours.jsonl"), os.path.join(folder, "port.jsonl")
        digests = ["--digest-every", str(options.digest_every)] if options.with_digests else []
        ours = Run([options.replay_stats, "--json", "--trace", trace, "--steps", ours_log]
                   + digests, options.timeout)
        if ours.problem:
            self.row = [self.name, "not checked", f"replay_stats: {ours.problem}", ""]
            return
        write_json(os.path.join(folder, "ours.json"), ours.value)
        port = Run(command_words(options.port, trace=trace), options.timeout)
        if port.problem:
            self.row = [self.name, "fails", port.problem, ""]
            return
        write_json(os.path.join(folder, "port.json"), port.value)
        count_rules(ours_log, counts)
        found = without_name(first_divergence.differences(ours.value, port.value),
                             ours.value, port.value)
        keys = [path for path, _, _ in found]
        for path, ours_value, port_value in found:
            self.details += [f"  {path}: ours {full(ours_value)}, port {full(port_value)}"]
        patch = ""
        agrees = not keys
        if options.port_steps:
            values = {"trace": trace, "steps": port_log}
            if options.with_digests:
                values["digest_every"] = str(options.digest_every)
            steps = Run(command_words(options.port_steps, **values), options.timeout,
                        wants_object=False)
            if steps.problem:
                self.row = [self.name, "fails", f"step log: {steps.problem}", ""]
                return
            logs = LogComparison(ours_log, port_log)
            patch = logs.summary
            agrees = agrees and logs.summary == LogComparison.AGREE
            self.details += logs.details
        first_key = keys[0] if keys else "" if agrees else "(step log)"
        self.row = [self.name, "agrees" if agrees else "differs", first_key, patch]


def write_json(path, value):
    with open(path, "w", encoding="ascii") as f:
        f.write(full(value) + "\n")


def table(rows):
    header = ["trace", "verdict", "first differing key", "first divergent patch"]
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    return ["  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip()
            for row in [header, ["-" * w for w in widths]] + rows]


def rule_report(counts):
    """How often the checked traces took each rule, and the rules they never took."""
    every = rule_names.rules()
    width = max(len(f"{kind} {name}") for kind, name in every)
    out = ["rules taken by the checked traces (from this project's step logs):"]
    out += [f"  {f'{kind} {name}'.ljust(width)}  {counts[(kind, name)]}" for kind, name in every]
    never = [f"{kind} {name}" for kind, name in every if not counts[(kind, name)]]
    out.append("never checked: " + (", ".join(never) if never else "none"))
    return out


def positive_seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"not a number of seconds: {first_divergence.printable(text)}")
    if not (math.isfinite(value) and 0 < value <= LONGEST_TIMEOUT):
        raise argparse.ArgumentTypeError(
            f"{first_divergence.printable(text)} is not a number of seconds above 0 and at most "
            f"{LONGEST_TIMEOUT}")
    return value


def positive_count(text):
    if not re.fullmatch(r"[0-9]{1,9}", text) or int(text) == 0:
        raise argparse.ArgumentTypeError(
            f"{first_divergence.printable(text)} is not a whole number from 1 to 999999999")
    return int(text)


def parse(argv):
    paragraphs = __doc__.split("\n\n")
    parser = Parser(prog="check_port.py", usage=paragraphs[1][len("usage: "):],
                    description="\n\n".join(paragraphs[2:]),
                    formatter_class=argparse.RawDescriptionHelpFormatter, add_help=False)
    parser.add_argument("-h", "--help", action="store_true", help="show this help")
    parser.add_argument("--port", help="the port's command: 'COMMAND {trace}'")
    parser.add_argument("--port-steps",
                        help="the port's step-log command: 'COMMAND {trace} {steps}', with "
                             "{digest_every} where it writes digests")
    parser.add_argument("--digest-every", type=positive_count, default=1, metavar="K",
                        help="digests on every K-th patch line of both logs (default 1)")
    parser.add_argument("--replay-stats", help="this project's replay_stats (default: a build's)")
    parser.add_argument("--timeout", type=positive_seconds, default=DEFAULT_TIMEOUT,
                        help=f"seconds a command may take (default {DEFAULT_TIMEOUT})")
    parser.add_argument("--keep", metavar="DIR",
                        help="keep the compared files in a new folder inside DIR")
    parser.add_argument("traces", nargs="*", metavar="TRACE")
    options = parser.parse_args(argv[1:])
    if options.help:
        return parser, options
    if options.port is None:
        parser.error("--port is required")
    for option, template, needed in (("--port", options.port, ["{trace}"]),
                                     ("--port-steps", options.port_steps, ["{trace}", "{steps}"])):
        if template is None:
            continue
        try:
            shlex.split(template)
        except ValueError as error:
            parser.error(f"{option}: cannot split its command into words: {error}")
        if not all(name in template for name in needed):
            parser.error(f"{option} needs {' and '.join(needed)} in its command")
    options.with_digests = bool(options.port_steps) and "{digest_every}" in options.port_steps
    if options.replay_stats is None:
        found = [os.path.join(REPO, p) for p in REPLAY_STATS_BUILDS
                 if os.access(os.path.join(REPO, p), os.X_OK)]
        if not found:
            parser.error("no replay_stats built (cmake --workflow --preset test); "
                         "or give --replay-stats")
        options.replay_stats = found[0]
    return parser, options


def checked_folder(options):
    """The folder the compared files go to: a new one inside --keep, or a temporary one."""
    if options.keep:
        os.makedirs(options.keep, exist_ok=True)
        return tempfile.mkdtemp(prefix="check_port.", dir=options.keep), False
    return tempfile.mkdtemp(prefix="check_port."), True


def report(options, folder):
    """The lines of the report, and whether the port agrees on every trace."""
    traces = list(options.traces)
    if not traces:
        conformance = os.path.join(folder, "conformance")
        os.mkdir(conformance)
        traces = default_traces() + conformance_traces.write_traces(conformance)
    counts = collections.Counter()
    checks = []
    for index, trace in enumerate(traces):
        print(f"checking {first_divergence.printable(trace)}", file=sys.stderr)
        trace_folder = os.path.join(folder, f"{index + 1:02d}")
        os.mkdir(trace_folder)
        checks.append(Check(trace, trace_folder, options, counts))
    lines = table([check.row for check in checks])
    if options.port_steps and not options.with_digests:
        lines += ["", "the port's steps command holds no {digest_every}: "
                      "the step logs were compared without digests"]
    for check in checks:
        if check.details:
            lines += ["", f"{check.name}:"] + check.details
    lines += [""] + rule_report(counts)
    if options.keep:
        lines += ["", f"the compared files are in {first_divergence.printable(folder)}"]
    return lines, all(check.row[1] == "agrees" for check in checks)


def write_out(lines):
    """Prints the lines; False where standard output is closed or a write fails."""
    if sys.stdout is None:
        return False
    try:
        for line in lines:
            print(line)
        sys.stdout.flush()
        return True
    except OSError:
        # Standard output onto /dev/null, so that the flush at exit finds nothing to fail on.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return False


def cannot(message, status=CANNOT_CHECK):
    print(f"check_port.py: {message}", file=sys.stderr)
    return status


def main(argv):
    try:
        parser, options = parse(argv)
    except UsageError as error:
        print(f"check_port.py: {error}; try --help", file=sys.stderr)
        return 2
    if options.help:
        return 0 if write_out([parser.format_help().rstrip("\n")]) else cannot(
            "cannot write the help to standard output", OUTPUT_FAILED)
    try:
        folder, temporary = checked_folder(options)
    except OSError as error:
        where = "--keep " + first_divergence.printable(options.keep) if options.keep else \
            "a temporary folder (TMPDIR)"
        return cannot(f"cannot make a folder for the compared files in {where}: "
                      f"{error.strerror or error}")
    try:
        lines, agrees = report(options, folder)
    except OSError as error:
        return cannot(f"cannot write the compared files: {error.strerror or error}")
    finally:
        if temporary:
            shutil.rmtree(folder, ignore_errors=True)
    if not write_out(lines):
        return cannot("cannot write the report to standard output", OUTPUT_FAILED)
    return 0 if agrees else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
