#!/usr/bin/env python3
"""The onset of Rayleigh-Benard convection between rigid plates: the
critical Rayleigh number from the growth and decay of a small roll.

usage: benard_onset.py [FLOWSIM] [--cells N] [--ra RA,RA,...]

The shipped BENARD is a periodic box 2 wide and 1 high (one pair of rolls
of wavenumber pi, where the neutral curve lies within a tenth of a per cent
of its minimum 1707.8), the bottom at .5 and the top at -.5, BETA 1 and
GY -1, so that Ra = 1 / (NU KAPPA) at Prandtl number .71. For each Rayleigh
number the script starts BENARD on N cells across the height from a small
roll (a restart file of the velocities of the stream function
EPS sin(pi x) sin(pi y)^2, divergence-free on the grid), runs it with a
probe at (1, .5), where the roll's v is largest, and fits the rate of
growth (or decay) of log |v| over the second half of the run, after the
conduction profile has formed and the other modes have died away. The
critical Rayleigh number is where the straight line through the rates
crosses zero; the reference is 1707.8 (Reid and Harris 1958), the goal
within 3 %.
"""
import csv
import math
import os
import subprocess
import sys
import tempfile
import time

PR = 0.71
RA_CRITICAL = 1707.8
EPS = 1e-4
TWFIN = 80.0


def number(value):
    return f"{value:.7g}"


def seed_file(path, n):
    """The restart records of the roll on 2n + 1 x n cells of 1/n."""
    ibar, jbar, d = 2 * n + 1, n, 1.0 / n

    def psi(x, y):
        return EPS * math.sin(math.pi * x) * math.sin(math.pi * y) ** 2

    with open(path, "w", newline="") as f:
        for i in range(1, ibar + 3):
            for j in range(1, jbar + 3):
                xu, yu = (i - 1) * d, (j - 1) * d
                u = (psi(xu, yu) - psi(xu, yu - d)) / d if 2 <= j <= jbar + 1 else 0.0
                v = -(psi(xu, yu) - psi(xu - d, yu)) / d if 2 <= i <= ibar + 1 else 0.0
                if j > jbar + 1 or j < 1:
                    v = 0.0
                f.write(f" {i} {j} {u:.7E} {v:.7E} 0 \r\n")


def rate(probes):
    """The slope of log |v| over the second half of the run."""
    rows = [(float(r["TIME"]), abs(float(r["V"]))) for r in csv.DictReader(open(probes))]
    rows = [(t, math.log(v)) for t, v in rows if t >= TWFIN / 2 and v > 0]
    n = len(rows)
    mt = sum(t for t, _ in rows) / n
    ml = sum(l for _, l in rows) / n
    return sum((t - mt) * (l - ml) for t, l in rows) / sum((t - mt) ** 2 for t, _ in rows)


def run(flowsim, ra, n):
    kappa = 1 / math.sqrt(ra * PR)
    # Under the conduction limit DELX^2 / (4 KAPPA), a power of two.
    delt = 2.0 ** math.floor(math.log2(1 / (n * n * 4 * kappa)))
    sets = {"IBAR": 2 * n + 1, "JBAR": n, "DELX": number(1 / n), "DELY": number(1 / n),
            "KAPPA": number(kappa), "NU": number(PR * kappa), "DELT": repr(delt),
            "PLTDT": number(TWFIN), "TWFIN": number(TWFIN)}
    with tempfile.TemporaryDirectory() as folder:
        seed_file(os.path.join(folder, "SEED.DAT"), n)
        command = [flowsim, "--batch", "BENARD", "--restart-in", "SEED.DAT", "--probe", "1,.5"]
        for name, value in sets.items():
            command += ["--set", f"{name}={value}"]
        start = time.monotonic()
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        return rate(os.path.join(folder, "PROBES.csv")), wall, delt


def main():
    args = sys.argv[1:]
    flowsim, n, ras = "flowsim", 32, [1600.0, 1650.0, 1750.0, 1800.0]
    while args:
        a = args.pop(0)
        if a == "--cells":
            n = int(args.pop(0))
        elif a == "--ra":
            ras = [float(r) for r in args.pop(0).split(",")]
        elif a.startswith("-"):
            sys.exit(__doc__)
        else:
            flowsim = os.path.abspath(a) if os.sep in a else a
    rates = []
    for ra in ras:
        sigma, wall, delt = run(flowsim, ra, n)
        rates.append(sigma)
        print(f"Ra {ra:7.1f}  rate {sigma:+.6f} per unit time  (DELT {delt}, {wall:.1f} s)")
    m = len(ras)
    mr, ms = sum(ras) / m, sum(rates) / m
    slope = sum((r - mr) * (s - ms) for r, s in zip(ras, rates)) / sum((r - mr) ** 2 for r in ras)
    critical = mr - ms / slope
    print(f"critical Ra {critical:.1f} on {n} cells across ({100 * (critical / RA_CRITICAL - 1):+.2f} % "
          f"from {RA_CRITICAL})")


main()
