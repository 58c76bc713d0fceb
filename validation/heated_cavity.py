#!/usr/bin/env python3
"""The differentially heated square cavity against de Vahl Davis (1983),
Int. J. Numer. Methods Fluids 3, 249-264, at Prandtl number 0.71.

usage: heated_cavity.py options RA
       heated_cavity.py compare RA HEAT.csv RESTART.DAT

The shipped HEATED is the unit square on 128 x 128 cells, the left side at
.5, the right at -.5, top and bottom insulated, BETA 1 and GY -1, so that
g BETA dT L^3 = 1 and Ra = 1 / (NU KAPPA): KAPPA = 1 / sqrt(Ra Pr) and
NU = Pr KAPPA. `options` prints the --set options that turn HEATED into the
cavity of another Rayleigh number (with a time step under the heat limit and
an end time at which the flow has settled); `compare` prints the mean
Nusselt number of the hot wall (the last line of HEAT.csv) and the peak
velocities on the centrelines (umax on x = .5, vmax on y = .5, each the
vertex of the parabola through the largest face value and its neighbours),
in units of KAPPA / L, beside the reference values.
"""
import csv
import math
import sys

PR = 0.71
# Ra: (Nu mean on the hot wall, umax, vmax)
REFERENCE = {
    1e3: (1.118, 3.649, 3.697),
    1e4: (2.243, 16.178, 19.617),
    1e5: (4.519, 34.73, 68.59),
    1e6: (8.800, 64.63, 219.36),
}
# Ra: (cells across, DELT, TWFIN)
RUNS = {
    1e3: (128, 2.0**-12, 30),
    1e4: (128, 2.0**-10, 60),
    1e5: (128, 2.0**-8, 200),
    1e6: (256, 2.0**-9, 200),
}


def number(value):
    return f"{value:.7g}"


def options(ra):
    kappa = 1 / math.sqrt(ra * PR)
    n, delt, twfin = RUNS[ra]
    opts = [f"KAPPA={number(kappa)}", f"NU={number(PR * kappa)}", f"DELT={delt!r}",
            "PLTDT=1", f"TWFIN={twfin}"]
    if n != 128:
        opts += [f"IBAR={n}", f"JBAR={n}", f"DELX={1 / n!r}", f"DELY={1 / n!r}"]
    print(" ".join("--set " + o for o in opts))


def peak(values):
    """The vertex of the parabola through the largest value and its neighbours."""
    k = max(range(len(values)), key=lambda i: values[i])
    if k == 0 or k == len(values) - 1:
        return values[k]
    a, b, c = values[k - 1], values[k], values[k + 1]
    d = a - 2 * b + c
    return b - (c - a) ** 2 / (8 * d) if d != 0 else b


def compare(ra, heat_path, restart_path):
    kappa = 1 / math.sqrt(ra * PR)
    rows = list(csv.DictReader(open(heat_path)))
    nu = float(rows[-1]["NU_LEFT"])
    u, v = {}, {}
    for line in open(restart_path):
        f = line.split()
        if len(f) < 5:
            continue
        i, j = int(f[0]), int(f[1])
        u[i, j], v[i, j] = float(f[2]), float(f[3])
    n = max(i for i, _ in u) - 2  # the last column is the frame's, ILAST + 1 = n + 2
    mid = n // 2 + 1  # U(mid, J) lies on x = .5, V(I, mid) on y = .5
    umax = peak([u[mid, j] for j in range(2, n + 2)]) / kappa
    vmax = peak([v[i, mid] for i in range(2, n + 2)]) / kappa
    ref = REFERENCE[ra]
    print(f"Ra {ra:.0e} on {n} x {n} cells, TIME {rows[-1]['TIME']}")
    for name, value, r in (("Nu", nu, ref[0]), ("umax", umax, ref[1]), ("vmax", vmax, ref[2])):
        print(f"  {name:5} {value:9.4f}   de Vahl Davis {r:8.3f}   {100 * (value / r - 1):+.2f} %")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "options":
        options(float(sys.argv[2]))
    elif len(sys.argv) == 5 and sys.argv[1] == "compare":
        compare(float(sys.argv[2]), sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


main()
