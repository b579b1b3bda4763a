#!/usr/bin/env python3
"""The cost of recovery after the probes, against the number of terms T.

Runs sparse-interp on the determinant black box (--det M,V,SEED: T = C(M+V-1,
V-1) terms, each point M^3/3 products whatever T) modulo one prime, and prints
a markdown table, one row per size: the phase times the tool prints, those
after the probes (Berlekamp-Massey, roots, logarithms, solve) added up, the
peak memory (max RSS, from wait4) and that memory in words per term beyond the
values drawn and the memory of a tiny run.

    python3 bench/recovery_table.py [--build DIR] [--label NAME] [--sizes 8,10,...]
        [--vars V] [--threads N] [--prime P] [--timeout S] [--no-build] [-- TOOL OPTIONS]

Defaults: build/, label "route", sizes 8 10 13 16 20 25 30 36 42 with V = 6
(T from 1287 to 1533939), 8 threads, P = 5*2^55 + 1 (--prime 0: over the
integers), 1800 s a row: a row past its time is marked and the larger sizes
are skipped. Options after -- go to every run. The table goes to standard
output, progress to standard error; bench/plot_recovery.py draws one or more
such tables. To compare two routes, run it once per build (or per option that
selects a route) with its own --label.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

PHASES = ["evaluation", "Berlekamp-Massey", "roots", "logarithms", "solve", "reconstruction", "check", "total"]
AFTER_PROBES = ["Berlekamp-Massey", "roots", "logarithms", "solve"]
COLUMNS = (["route", "M", "V", "T", "values"] + PHASES[:-1] + ["after probes", "total", "max RSS MiB", "words/term"])


def terms(m, v):
    c = 1
    for k in range(1, v):
        c = c * (m + k) // k
    return c


def run(tool, args, timeout):
    """(exit status or None on timeout, standard error, max RSS in bytes, wall seconds)."""
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        proc = subprocess.Popen([tool] + args, stdout=subprocess.DEVNULL, stderr=err)
        timer = threading.Timer(timeout, proc.kill)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        wall = time.monotonic() - start
        proc.returncode = 0  # reaped here, not by Popen
        err.seek(0)
        text = err.read().decode(errors="replace")
    killed = os.WIFSIGNALED(status) and os.WTERMSIG(status) == 9 and wall >= timeout
    code = None if killed else (os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
    return code, text, usage.ru_maxrss * 1024, wall


def phases(text):
    """{phase: seconds} and the number of values, from the tool's phase table."""
    out, values = {}, 0
    for line in text.splitlines():
        tok = line.split()
        if len(tok) >= 2 and tok[0] in PHASES:
            try:
                out[tok[0]] = float(tok[1])
            except ValueError:
                continue
            if tok[0] == "evaluation" and len(tok) >= 3:
                values = int(tok[2])
    return out, values


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--label", default="route")
    ap.add_argument("--sizes", default="8,10,13,16,20,25,30,36,42")
    ap.add_argument("--vars", type=int, default=6)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--prime", type=int, default=5 * 2**55 + 1)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=1800)
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("extra", nargs="*", help="options for every run (after --)")
    a = ap.parse_args()
    if not a.no_build:
        subprocess.check_call(["cmake", "--build", a.build, "--parallel", "4", "--target", "sparse-interp"],
                              stdout=subprocess.DEVNULL)
    tool = os.path.join(a.build, "tools", "sparse-interp")
    common = ["--threads", str(a.threads), "--max-work", "1e18", "--max-terms", str(1 << 29)] + a.extra
    if a.prime:
        common += ["--mod", str(a.prime)]

    # The memory of a run of a few terms: the libraries, the threads' stacks.
    code, text, base, _ = run(tool, ["--det", "2,%d,1" % a.vars] + common, 60)
    if code != 0:
        sys.exit("recovery_table: the tool failed on a tiny run:\n" + text)

    print("| " + " | ".join(COLUMNS) + " |")
    print("|" + "---|" * len(COLUMNS))
    sys.stdout.flush()
    for m in [int(s) for s in a.sizes.split(",") if s]:
        t = terms(m, a.vars)
        size = "%d,%d,%d" % (m, a.vars, a.seed)
        print("recovery_table: --det %s (T = %d) ..." % (size, t), file=sys.stderr, flush=True)
        code, text, rss, wall = run(tool, ["--det", size] + common, a.timeout)
        head = [a.label, str(m), str(a.vars), str(t)]
        if code != 0:
            why = "over %g s" % a.timeout if code is None else "exit %d: %s" % (
                code, ([l for l in text.splitlines() if l.startswith("sparse-interp:")] or [""])[-1])
            print("| " + " | ".join(head + [why] + [""] * (len(COLUMNS) - len(head) - 1)) + " |", flush=True)
            if code is None:
                break
            continue
        sec, values = phases(text)
        if set(PHASES) - set(sec) or not values:
            sys.exit("recovery_table: no phase table in the output of --det %s:\n%s" % (size, text))
        after = sum(sec.get(p, 0) for p in AFTER_PROBES)
        words = (rss - base - 8 * values) / 8 / t
        row = head + [str(values)] + ["%.3f" % sec.get(p, 0) for p in PHASES[:-1]]
        row += ["%.3f" % after, "%.3f" % sec.get("total", wall), "%.0f" % (rss / 2**20), "%.1f" % words]
        print("| " + " | ".join(row) + " |", flush=True)
        print("recovery_table:   %.1f s" % wall, file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
