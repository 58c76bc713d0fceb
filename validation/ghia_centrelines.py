#!/usr/bin/env python3
"""Compares the centreline velocities of a cavity's RESTART.DAT with the
tables of Ghia, Ghia and Shin (1982), J. Comput. Phys. 48, 387-411, Tables I
and II (the values in ghia_tables.py)."""
import sys

from ghia_tables import U, V, X, Y


def main():
    path, re, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    u, v = {}, {}
    for line in open(path):
        f = line.split()
        i, j = int(f[0]), int(f[1])
        u[i, j], v[i, j] = float(f[2]), float(f[3])
    h = 1.0 / n
    mid = n // 2 + 1  # U(mid, J) lies on x = 0.5, V(I, mid) on y = 0.5

    def u_at(y):  # U(mid, J) at y = (J - 1.5) h; the lid (1) and the floor (0) at the ends
        pts = [(0.0, 0.0)] + [((j - 1.5) * h, u[mid, j]) for j in range(2, n + 2)] + [(1.0, 1.0)]
        return interp(pts, y)

    def v_at(x):
        pts = [(0.0, 0.0)] + [((i - 1.5) * h, v[i, mid]) for i in range(2, n + 2)] + [(1.0, 0.0)]
        return interp(pts, x)

    du = max((abs(u_at(y) - g), y) for y, g in zip(Y, U[re]))
    dv = sorted(((abs(v_at(x) - g), x, v_at(x), g) for x, g in zip(X, V[re])), reverse=True)
    print(f"Re {re}: largest deviation u {du[0]:.4f} (y = {du[1]}), v {dv[0][0]:.4f} "
          f"(x = {dv[0][1]}: {dv[0][2]:.5f} against {dv[0][3]}); next largest v {dv[1][0]:.4f}")


def interp(pts, x):
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    raise ValueError(x)


main()
