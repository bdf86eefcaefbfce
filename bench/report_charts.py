"""The charts of the bench reports, as SVG: across traces, per mode, the cost per insertion of
every benchmark on every trace as grouped bars (keeping every version, the bytes per version
too), and, handed over, the same cost against the final length of each trace's text; for the
worst cases, each benchmark's time against the size. A cost axis is
logarithmic when its values spread over more than LOG_SPREAD times; lengths, sizes and times
always are. The SVG document and the heading serve run_report.py's own chart too."""

import html
import math

from bench_runs import HANDED_OVER, MODE_TITLES, MODES, VERSIONS, series

LOG_SPREAD = 20
WIDTH = 1000
LEFT, RIGHT = 80, 30
PLOT_HEIGHT = 320
LABEL_GAP = 13  # pixels between the upright names of two traces

# Structures in blues, the peers in greys and warm colours; further benchmarks take the rest.
SERIES_COLORS = {
    "GapBuffer": "#1f5fa8",
    "LineRope": "#5aa0e0",
    "std::string": "#444444",
    "std::string + line offsets": "#9a9a9a",
    "__gnu_cxx::crope": "#e08a2c",
    "absl::Cord": "#c0392b",
}
SPARE_COLORS = ["#5a9e5a", "#8e44ad", "#16a085", "#d4ac0d"]

STYLE = ("<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
         ".title{font-size:16px;font-weight:bold}.sub{fill:#666;font-size:13px}"
         ".tick{fill:#555;font-size:11px}.grid{stroke:#ddd;stroke-width:1}"
         ".axis{stroke:#444;stroke-width:1}.trace{font-size:11px;fill:#333}</style>")


def svg_document(width, height, style, elements):
    """A whole SVG document, one element a line: the elements on a white page of that size, under
    the <style> element `style`."""
    return "\n".join(
        [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
         f'viewBox="0 0 {width} {height}">', style,
         f'<rect width="{width}" height="{height}" fill="white"/>'] + elements + ["</svg>"]) + "\n"


def short_name(trace):
    """The trace's name without the extensions of a trace file."""
    for suffix in (".json.gz", ".json"):
        if trace.endswith(suffix):
            return trace[:-len(suffix)]
    return trace


def colors_for(series):
    spare = iter(SPARE_COLORS * (1 + len(series) // len(SPARE_COLORS)))
    return {name: SERIES_COLORS.get(name) or next(spare) for name in series}


def nice_ceiling(value):
    """The smallest of 1, 2 and 5 times a power of ten at or above `value`."""
    power = 10 ** math.floor(math.log10(value))
    for step in (1, 2, 5):
        if step * power >= value:
            return step * power
    return 10 * power


class Axis:
    """Values to pixels from `start` (the smallest value) to `end`; logarithmic between powers of
    ten around the values when they spread widely, linear from 0 otherwise. Without values (no
    trace has the figure), the axis a single 1 would have."""

    def __init__(self, values, start, end, force_log=False, exact=False):
        lo, hi = (min(values), max(values)) if values else (1.0, 1.0)
        self.log = force_log or (lo > 0 and hi / lo > LOG_SPREAD)
        # An exact axis spans the values themselves and has its ticks at them.
        self.exact = sorted(set(values)) if exact and lo < hi else None
        if self.exact:
            self.lo, self.hi = lo, hi
        elif self.log:
            self.lo = 10.0 ** math.floor(math.log10(lo))
            self.hi = 10.0 ** math.ceil(math.log10(hi))
            if self.hi == self.lo:
                self.hi *= 10
        else:
            self.lo, self.hi = 0.0, nice_ceiling(hi) if hi > 0 else 1.0
        self.start, self.end = start, end

    def __call__(self, value):
        if self.log:
            share = (math.log10(value) - math.log10(self.lo)) / \
                (math.log10(self.hi) - math.log10(self.lo))
        else:
            share = (value - self.lo) / (self.hi - self.lo)
        return self.start + share * (self.end - self.start)

    def ticks(self):
        if self.exact:
            return self.exact
        if not self.log:
            step = self.hi / 5
            return [i * step for i in range(6)]
        out = []
        power = self.lo
        while power <= self.hi * 1.0001:
            out += [m * power for m in (1, 2, 5) if m * power <= self.hi * 1.0001]
            power *= 10
        return out


def tick_text(value):
    if value >= 1000:
        return f"{value:,.0f}"
    if value >= 1:
        return f"{value:g}"
    return f"{value:.2g}"


def value_grid(axis, x0, x1):
    """Horizontal grid lines and their labels for a vertical axis."""
    out = []
    for t in axis.ticks():
        y = axis(t)
        out.append(f'<line x1="{x0}" y1="{y:.1f}" x2="{x1}" y2="{y:.1f}" class="grid"/>')
        out.append(f'<text x="{x0 - 6}" y="{y + 4:.1f}" class="tick" text-anchor="end">'
                   f'{tick_text(t)}</text>')
    return out


def legend(y, colors):
    out, x = [], LEFT
    for name, color in colors.items():
        out.append(f'<rect x="{x}" y="{y}" width="12" height="12" fill="{color}"/>')
        out.append(f'<text x="{x + 17}" y="{y + 11}">{html.escape(name)}</text>')
        x += 30 + 7 * len(name)
    return out


def heading(y, title, subtitle):
    return [f'<text x="20" y="{y + 22}" class="title">{html.escape(title)}</text>',
            f'<text x="20" y="{y + 42}" class="sub">{html.escape(subtitle)}</text>']


def costs(entries, key="ns_per_insertion"):
    """Every figure `key` there is (a trace without insertions has no cost per insertion)."""
    return [r[key] for e in entries for r in e["results"].values() if r.get(key) is not None]


# What a bar chart can show: the figure, its heading, its unit in the subtitle and in a bar's
# title.
COST = ("ns_per_insertion", "cost per insertion on every trace", "nanoseconds per insertion",
        "{:.1f} ns")
HELD = ("bytes_per_version", "bytes per version on every trace",
        "bytes each version beyond the last holds", "{:,.0f} bytes")


def cost_bars(y, entries, colors, runs, shown=COST, mode=HANDED_OVER):
    """Grouped bars: per trace, one bar per benchmark that has the figure, its value."""
    key, title, unit, form = shown
    values = costs(entries, key)
    top, bottom = y + 90, y + 90 + PLOT_HEIGHT
    axis = Axis(values, bottom, top)
    scale = "logarithmic axis" if axis.log else "linear axis"
    out = heading(y, f"{MODE_TITLES[mode]}: {title}",
                  f"{runs}, {unit} ({scale}), lower is better")
    out += legend(y + 56, colors)
    out += value_grid(axis, LEFT, WIDTH - RIGHT)
    group = (WIDTH - LEFT - RIGHT) / len(entries)
    bar = min(16.0, group * 0.8 / len(colors))
    for i, entry in enumerate(entries):
        center = LEFT + (i + 0.5) * group
        x = center - bar * len(colors) / 2
        for j, name in enumerate(colors):
            r = entry["results"].get(name)
            if r is None or r.get(key) is None:
                continue
            by = axis(r[key])
            out.append(f'<rect x="{x + j * bar:.1f}" y="{by:.1f}" width="{bar - 1:.1f}" '
                       f'height="{max(bottom - by, 0.5):.1f}" fill="{colors[name]}">'
                       f'<title>{html.escape(name)} on {html.escape(entry["trace"])}: '
                       f'{form.format(r[key])}</title></rect>')
        out.append(f'<text x="{center:.1f}" y="{bottom + 16}" class="trace" '
                   f'text-anchor="end" transform="rotate(-25 {center:.1f} {bottom + 16})">'
                   f'{html.escape(short_name(entry["trace"]))}</text>')
    out.append(f'<line x1="{LEFT}" y1="{bottom}" x2="{WIDTH - RIGHT}" y2="{bottom}" '
               f'class="axis"/>')
    return out, 90 + PLOT_HEIGHT + 130


def cost_against_length(y, entries, colors, runs):
    """Per benchmark, its nanoseconds per insertion against each trace's final length. A trace
    whose text ends empty (one without insertions) has no place on the lengths' logarithmic axis
    and is left out."""
    placed = [e for e in entries if e["final_length"] > 0]
    top, bottom = y + 90, y + 90 + PLOT_HEIGHT
    yaxis = Axis(costs(placed), bottom, top)
    xaxis = Axis([e["final_length"] for e in placed], LEFT + 10, WIDTH - RIGHT - 10,
                 force_log=True)
    out = heading(y, "Handed over: cost per insertion against the length of the final text",
                  f"{runs}, nanoseconds per insertion "
                  f"({'logarithmic' if yaxis.log else 'linear'} axis) against characters "
                  "(logarithmic axis), one point per trace")
    out += legend(y + 56, colors)
    out += value_grid(yaxis, LEFT, WIDTH - RIGHT)
    for t in xaxis.ticks():
        x = xaxis(t)
        out.append(f'<line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{bottom}" class="grid"/>')
        out.append(f'<text x="{x:.1f}" y="{bottom + 15}" class="tick" text-anchor="middle">'
                   f'{tick_text(t)}</text>')
    by_length = sorted(placed, key=lambda e: e["final_length"])
    # Each trace's name upright under its length, moved right off a name too close before it,
    # with a stroke from the length to the moved name.
    previous = -LABEL_GAP
    for e in by_length:
        x = xaxis(e["final_length"])
        at = max(x, previous + LABEL_GAP)
        previous = at
        if at != x:
            out.append(f'<line x1="{x:.1f}" y1="{bottom + 20}" x2="{at:.1f}" '
                       f'y2="{bottom + 26}" class="axis"/>')
        out.append(f'<text x="{at + 4:.1f}" y="{bottom + 28}" class="trace" text-anchor="end" '
                   f'transform="rotate(-90 {at + 4:.1f} {bottom + 28})">'
                   f'{html.escape(short_name(e["trace"]))}</text>')
    for name, color in colors.items():
        points = [(xaxis(e["final_length"]), yaxis(e["results"][name]["ns_per_insertion"]), e)
                  for e in by_length
                  if name in e["results"] and e["results"][name]["ns_per_insertion"] is not None]
        if len(points) > 1:
            path = " ".join(f"{x:.1f},{py:.1f}" for x, py, _ in points)
            out.append(f'<polyline points="{path}" fill="none" stroke="{color}" '
                       f'stroke-width="1.5" opacity="0.6"/>')
        for x, py, e in points:
            out.append(f'<circle cx="{x:.1f}" cy="{py:.1f}" r="4" fill="{color}">'
                       f'<title>{html.escape(name)} on {html.escape(e["trace"])}: '
                       f'{e["results"][name]["ns_per_insertion"]:.1f} ns</title></circle>')
    out.append(f'<line x1="{LEFT}" y1="{bottom}" x2="{WIDTH - RIGHT}" y2="{bottom}" '
               f'class="axis"/>')
    return out, 90 + PLOT_HEIGHT + 150


def mode_entries(entries, mode):
    """The traces on which the mode ran, each with that mode's results alone."""
    return [{"trace": e["trace"], "final_length": e["final_length"],
             "results": e["modes"][mode]["results"]} for e in entries if mode in e["modes"]]


def traces_chart(entries, runs):
    """The whole SVG document: per mode, its charts one above the other."""
    elements, height = [], 0
    for mode in MODES:
        chosen = mode_entries(entries, mode)
        if not chosen:
            continue
        colors = colors_for(series(entry["results"] for entry in chosen))
        shown = (HELD, COST) if mode == VERSIONS else (COST,)
        for figure in shown:
            more, more_height = cost_bars(height, chosen, colors, runs, figure, mode)
            elements += more
            height += more_height
        if mode == HANDED_OVER:
            more, more_height = cost_against_length(height, chosen, colors, runs)
            elements += more
            height += more_height
    return svg_document(WIDTH, max(height, 1), STYLE, elements)


def worst_cases_chart(cases, runs):
    """Per pattern, one panel of each benchmark's time against the size, both axes logarithmic:
    a line's slope is its growth exponent."""
    colors = colors_for(series(entry["results"] for entry in cases.values()))
    times = [ms for entry in cases.values() for r in entry["results"].values()
             for ms in r["median_ms"] if ms is not None]
    top, bottom = 90, 90 + PLOT_HEIGHT
    yaxis = Axis(times, bottom, top, force_log=True)
    out = heading(0, "Worst cases: time of one replay against the number of insertions",
                  f"{runs}, milliseconds against insertions (both axes logarithmic); "
                  "the slope of a line is its growth exponent")
    out += legend(56, colors)
    gap = 40
    width = (WIDTH - LEFT - RIGHT - gap * (len(cases) - 1)) / len(cases)
    for index, (pattern, entry) in enumerate(cases.items()):
        x0 = LEFT + index * (width + gap)
        xaxis = Axis(entry["sizes"], x0 + 12, x0 + width - 12, force_log=True, exact=True)
        if index == 0:
            out += value_grid(yaxis, x0, x0 + width)
        else:
            out += [f'<line x1="{x0}" y1="{yaxis(t):.1f}" x2="{x0 + width}" '
                    f'y2="{yaxis(t):.1f}" class="grid"/>' for t in yaxis.ticks()]
        for size in entry["sizes"]:
            x = xaxis(size)
            out.append(f'<text x="{x:.1f}" y="{bottom + 15}" class="tick" '
                       f'text-anchor="middle">{tick_text(size)}</text>')
        out.append(f'<line x1="{x0}" y1="{bottom}" x2="{x0 + width}" y2="{bottom}" '
                   f'class="axis"/>')
        out.append(f'<text x="{x0 + width / 2:.1f}" y="{bottom + 36}" text-anchor="middle" '
                   f'font-weight="bold">{html.escape(pattern)}</text>')
        for name, r in entry["results"].items():
            points = [(xaxis(s), yaxis(ms)) for s, ms in zip(entry["sizes"], r["median_ms"])
                      if ms is not None]
            path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
            exponent = f", exponent {r['exponent']:.2f}" if r["exponent"] is not None else ""
            out.append(f'<polyline points="{path}" fill="none" stroke="{colors[name]}" '
                       f'stroke-width="2"><title>{html.escape(name)}{exponent}</title>'
                       '</polyline>')
            out += [f'<circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="{colors[name]}"/>'
                    for x, y in points]
    return svg_document(WIDTH, bottom + 60, STYLE, out)
