#!/usr/bin/env python3
"""Draws the growth in T of the recovery after the probes, on log-log axes,
from the tables of bench/recovery_table.py (one or more, e.g. one per route).

    python3 bench/plot_recovery.py OUT.png TABLE.md [TABLE.md ...]

Left: the seconds after the probes (solid) and of Berlekamp-Massey, roots
and solve (dotted), one colour per route (the table's first column), with
slopes 1 and 2 for reference. Right: the peak memory in words per term
beyond the values. Rows without times (a failed or timed-out run) are left
out. Installs python3-matplotlib with apt-get when missing.
"""
import sys

from plot_ratios import load_matplotlib

PHASES = ["Berlekamp-Massey", "roots", "solve"]


def parse(path):
    """{route: [row as {column: text}]} from one markdown table."""
    routes, header = {}, None
    for line in open(path):
        if not line.startswith("|") or line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
            continue
        row = dict(zip(header, cells))
        try:
            float(row["after probes"])
        except (KeyError, ValueError):
            continue
        routes.setdefault(row["route"], []).append(row)
    return routes


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    plt = load_matplotlib()
    routes = {}
    for path in sys.argv[2:]:
        for name, rows in parse(path).items():
            routes.setdefault(name, []).extend(rows)
    fig, (ax, mem) = plt.subplots(1, 2, figsize=(12, 5))
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    lo, hi = None, None
    for k, (name, rows) in enumerate(sorted(routes.items())):
        rows.sort(key=lambda r: int(r["T"]))
        T = [int(r["T"]) for r in rows]
        c = colours[k % len(colours)]
        after = [max(float(r["after probes"]), 1e-4) for r in rows]
        ax.plot(T, after, "o-", color=c, label="%s: after the probes" % name)
        for phase, style in zip(PHASES, [":", "--", "-."]):
            ax.plot(T, [max(float(r[phase]), 1e-4) for r in rows], style, color=c, alpha=0.6,
                    label="%s: %s" % (name, phase))
        mem.plot(T, [float(r["words/term"]) for r in rows], "o-", color=c, label=name)
        lo = min(T + ([lo] if lo else []))
        hi = max(T + ([hi] if hi else []))
    if lo and hi and hi > lo:
        # Reference slopes through the largest time at the smallest T.
        t0 = max(max(float(r["after probes"]) for r in rows) for rows in routes.values())
        for slope, label in ((1, "slope 1 (linear)"), (2, "slope 2 (quadratic)")):
            ax.plot([lo, hi], [t0 * (lo / hi) ** slope, t0], color="grey", lw=0.8, ls=(0, (1, 3)), label=label)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("terms T")
    ax.set_ylabel("seconds")
    ax.set_title("recovery modulo one prime after the probes")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=7)
    mem.set_xscale("log")
    mem.set_xlabel("terms T")
    mem.set_ylabel("words per term")
    mem.set_title("max RSS beyond the values and a tiny run")
    mem.axhline(64, color="grey", lw=0.8, ls="--")
    mem.grid(True, which="both", alpha=0.3)
    mem.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(sys.argv[1], dpi=120)


if __name__ == "__main__":
    main()
