"""How much Python's interpolate adds to a Python black box: a batch black
box over T random terms (60-bit coefficients of both signs), the time spent
inside it against the whole call.

    SPARSEMOD_LIBRARY=build/libsparsemod.so SPARSEINTERP_LIBRARY=build/engine/libsparseinterp.so \\
        PYTHONPATH=python python3 bench/python_callback.py [T [NVARS [DEGREE [REPEATS]]]]
"""
import random
import sys
import time

import sparsemod


def main():
    T, nvars, degree, repeats = (int(a) for a in (sys.argv[1:] + ["2000", "3", "20", "3"][len(sys.argv) - 1:]))
    rng = random.Random(1)
    terms = {}
    while len(terms) < T:
        terms[tuple(rng.randrange(degree + 1) for _ in range(nvars))] = rng.randrange(-(1 << 60), 1 << 60) or 1
    flat = list(terms.items())
    inside = [0.0, 0, 0]  # seconds, calls, points

    def box(points, q):
        t0 = time.perf_counter()
        coeffs = [c % q for _, c in flat]
        out = []
        for x in points:
            powers = []
            for xv in x:  # x^0 .. x^degree of each variable
                row, v = [1], 1
                for _ in range(degree):
                    v = v * xv % q
                    row.append(v)
                powers.append(row)
            s = 0
            if nvars == 3:
                pa, pb, pc = powers
                for (e, _), c in zip(flat, coeffs):
                    s += c * pa[e[0]] * pb[e[1]] * pc[e[2]]
            else:
                for (e, _), c in zip(flat, coeffs):
                    for row, k in zip(powers, e):
                        c = c * row[k]
                    s += c
            out.append(s % q)
        inside[0] += time.perf_counter() - t0
        inside[1] += 1
        inside[2] += len(points)
        return out

    # The time of the whole callback (the conversions of points and values
    # around the black box), from a wrapper of the package's own.
    call = sparsemod._Box.__call__
    around = [0.0]

    def timed(self, *args):
        t0 = time.perf_counter()
        try:
            return call(self, *args)
        finally:
            around[0] += time.perf_counter() - t0

    sparsemod._Box.__call__ = timed
    for threads in (1, 4):
        for _ in range(repeats):
            inside[:] = [0.0, 0, 0]
            around[0] = 0.0
            t0 = time.perf_counter()
            got = sparsemod.interpolate(box, nvars, degree, batch=True, threads=threads)
            whole = time.perf_counter() - t0
            assert got == {e: terms[e] for e in got} and len(got) == T
            line = f"T {T} threads {threads}: whole {whole:.3f} s ({inside[1]} calls, {inside[2]} points)"
            if threads == 1:  # on more threads, the times inside overlap (and include waits for the lock)
                line += (f", inside the black box {inside[0]:.3f} s, the callback around it "
                         f"{around[0] - inside[0]:.4f} s, overhead {100 * (whole / inside[0] - 1):.2f} %")
            print(line)


if __name__ == "__main__":
    main()
