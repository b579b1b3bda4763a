#!/usr/bin/env python3
"""Plots ratio ours / best peer against size, one line per kernel, on log
axes, from the tables that the peer programs print (build-peers/bench/peer_*).

    python3 bench/plot_ratios.py OUT.png RUN.txt [RUN.txt ...]

Each RUN.txt is the standard output of peer_poly or peer_gcd_roots. A row
reads "name size [p63] ours flint ntl ratio target [verdict]"; rows ending in
"p63" (p = 2^63 - 25, FLINT only) form their own line. For the division
"2n/n" the size is n. Installs python3-matplotlib with apt-get when missing.
"""
import os
import subprocess
import sys


def load_matplotlib():
    try:
        import matplotlib
    except ImportError:
        # Debian's package lives with the system interpreter: rerun there
        # when this one is another (a virtual environment, pyenv).
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            if subprocess.call([system, "-c", "import matplotlib"], stderr=subprocess.DEVNULL) == 0:
                os.execv(system, [system] + sys.argv)
        cmd = ["apt-get", "install", "-y", "python3-matplotlib"]
        if subprocess.call(cmd) != 0:
            subprocess.check_call(["apt-get", "update"])
            subprocess.check_call(cmd)
        if os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)
        import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def parse(path):
    """{series: {size: ratio}} from one program's output."""
    series = {}
    for line in open(path):
        tok = line.split()
        while tok and tok[-1] in ("met", "NOT", "MET"):
            tok.pop()
        if len(tok) < 7 or tok[0] == "row":
            continue
        try:
            ratio = float(tok[-2])
            float(tok[-5])
        except ValueError:
            continue
        name = tok[:-5]
        if len(name) < 2:
            continue
        kernel, size = name[0], name[1]
        if "/" in size:
            size = size.split("/")[1]
        try:
            n = int(size)
        except ValueError:
            continue
        if name[-1] == "p63":
            kernel += " (2^63-25)"
        series.setdefault(kernel, {})[n] = ratio
    return series


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, runs = sys.argv[1], sys.argv[2:]
    series = {}
    for path in runs:
        for k, pts in parse(path).items():
            series.setdefault(k, {}).update(pts)
    plt = load_matplotlib()
    fig, ax = plt.subplots(figsize=(10, 6.5))
    styles = ["-", "--", "-.", ":"]
    colors = plt.get_cmap("tab20").colors
    shown = [(k, pts) for k, pts in sorted(series.items()) if len(pts) >= 2]
    for i, (kernel, pts) in enumerate(shown):
        xs = sorted(pts)
        ax.plot(xs, [pts[x] for x in xs], styles[i % len(styles)], color=colors[(2 * i) % 20 + (i // 10) % 2],
                marker="o", markersize=3, label=kernel)
    ax.axhline(1.0, color="black", linewidth=0.8)
    ax.set_xscale("log", base=2)
    ax.set_yscale("log", base=2)
    from matplotlib.ticker import FixedLocator, FuncFormatter
    ax.yaxis.set_major_locator(FixedLocator([0.25, 0.35, 0.5, 0.7, 1, 1.4, 2, 3, 4, 6]))
    ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%g" % v))
    ax.yaxis.set_minor_locator(FixedLocator([]))
    ax.set_xlabel("size (degree n, or number of roots / terms t)")
    ax.set_ylabel("time ours / best of FLINT and NTL")
    ax.set_title("sparsemod against the best peer (below 1: faster)")
    ax.grid(True, which="both", linewidth=0.3)
    ax.legend(fontsize=7, ncol=2)
    fig.tight_layout()
    fig.savefig(out, dpi=110)


if __name__ == "__main__":
    main()
