#!/usr/bin/env python3
"""Centreline velocity profiles of lid-driven cavity runs against the tables
of Ghia, Ghia and Shin, J. Comput. Phys. 48 (1982) 387-411.

Each argument is the export folder of one run (flowsim --batch FLOW
--set NU=... --export FOLDER). The Reynolds number is the lid speed times the
cavity side over NU; it is taken from the digits that end the folder's name
(re400 is Re 400), and the published values are drawn where the tables have
that Reynolds number. The last fields of each run are used: the last file
listed in its FIELDS.pvd.

    python3 examples/cavity_profiles.py re100 re400 re1000 -o profiles.png

Draws u along the vertical centreline x = 0.5 and v along the horizontal
centreline y = 0.5, and prints the largest difference from the table.
"""
import argparse
import re
import sys
from pathlib import Path

import numpy as np
import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

# Table I: u on the vertical line through the centre, at these y.
GHIA_Y = np.array([1.0000, 0.9766, 0.9688, 0.9609, 0.9531, 0.8516, 0.7344, 0.6172, 0.5000,
                   0.4531, 0.2813, 0.1719, 0.1016, 0.0703, 0.0625, 0.0547, 0.0000])
GHIA_U = {
    100: [1.0, 0.84123, 0.78871, 0.73722, 0.68717, 0.23151, 0.00332, -0.13641, -0.20581,
          -0.21090, -0.15662, -0.10150, -0.06434, -0.04775, -0.04192, -0.03717, 0.0],
    400: [1.0, 0.75837, 0.68439, 0.61756, 0.55892, 0.29093, 0.16256, 0.02135, -0.11477,
          -0.17119, -0.32726, -0.24299, -0.14612, -0.10338, -0.09266, -0.08186, 0.0],
    1000: [1.0, 0.65928, 0.57492, 0.51117, 0.46604, 0.33304, 0.18719, 0.05702, -0.06080,
           -0.10648, -0.27805, -0.38289, -0.29730, -0.22220, -0.20196, -0.18109, 0.0],
}
# Table II: v on the horizontal line through the centre, at these x. (The
# Re 400 value at x = 0.9063 lies off the curve of its neighbours in the
# table as printed; it is drawn as printed.)
GHIA_X = np.array([1.0000, 0.9688, 0.9609, 0.9531, 0.9453, 0.9063, 0.8594, 0.8047, 0.5000,
                   0.2344, 0.2266, 0.1563, 0.0938, 0.0781, 0.0703, 0.0625, 0.0000])
GHIA_V = {
    100: [0.0, -0.05906, -0.07391, -0.08864, -0.10313, -0.16914, -0.22445, -0.24533, 0.05454,
          0.17527, 0.17507, 0.16077, 0.12317, 0.10890, 0.10091, 0.09233, 0.0],
    400: [0.0, -0.12146, -0.15663, -0.19254, -0.22847, -0.23827, -0.44993, -0.38598, 0.05186,
          0.30174, 0.30203, 0.28124, 0.22965, 0.20920, 0.19713, 0.18360, 0.0],
    1000: [0.0, -0.21388, -0.27669, -0.33714, -0.39188, -0.51550, -0.42665, -0.31966, 0.02526,
           0.32235, 0.33075, 0.37095, 0.32627, 0.30353, 0.29012, 0.27485, 0.0],
}


LID = 1.0  # UTB, the speed of the lid


def last_fields(folder):
    """The CSV file of the last fields in the folder's collection."""
    listed = re.findall(r'file="([^"]+)\.vti"', (folder / "FIELDS.pvd").read_text())
    if not listed:
        sys.exit(f"{folder}: FIELDS.pvd lists no files")
    return folder / (listed[-1] + ".csv")


def centrelines(csv):
    """u(y) at the middle x and v(x) at the middle y, from the cell centres.

    The cell-centre grid of the file is rebuilt from its x and y columns; the
    middle line lies between two columns (rows) on an even grid, so the two
    neighbours are averaged there."""
    x, y, u, v = np.loadtxt(csv, delimiter=",", skiprows=1, usecols=(0, 1, 2, 3), unpack=True)
    xs, ys = np.unique(x), np.unique(y)
    shape = (len(ys), len(xs))  # rows from the bottom, columns from the left
    u, v = u.reshape(shape), v.reshape(shape)
    xmid, ymid = 0.5 * (xs[0] + xs[-1]), 0.5 * (ys[0] + ys[-1])
    u_of_y = np.array([np.interp(xmid, xs, row) for row in u])
    v_of_x = np.array([np.interp(ymid, ys, column) for column in v.T])
    # The walls close the profiles: the cavity's walls are at rest and its
    # lid (the top) moves at the speed LID, as in the shipped FLOW.DAT.
    width, height = xs[-1] + xs[0], ys[-1] + ys[0]
    ys = np.concatenate(([0.0], ys, [height]))
    u_of_y = np.concatenate(([0.0], u_of_y, [LID]))
    xs = np.concatenate(([0.0], xs, [width]))
    v_of_x = np.concatenate(([0.0], v_of_x, [0.0]))
    return ys, u_of_y, xs, v_of_x


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folders", nargs="+", type=Path, help="export folders, e.g. re400")
    parser.add_argument("-o", "--output", default="cavity_profiles.png", help="the picture")
    args = parser.parse_args()

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 5))
    for k, folder in enumerate(args.folders):
        colour = f"C{k}"
        digits = re.search(r"(\d+)$", folder.name.rstrip("/"))
        reynolds = int(digits.group(1)) if digits else None
        csv = last_fields(folder)
        ys, u_of_y, xs, v_of_x = centrelines(csv)
        name = f"Re {reynolds}" if reynolds else folder.name
        left.plot(u_of_y, ys, "-", color=colour, label=f"{name} ({csv.name})")
        right.plot(xs, v_of_x, "-", color=colour, label=f"{name} ({csv.name})")
        if reynolds in GHIA_U:
            left.plot(GHIA_U[reynolds], GHIA_Y, "o", mfc="none", color=colour,
                      label=f"Ghia et al., Re {reynolds}")
            right.plot(GHIA_X, GHIA_V[reynolds], "o", mfc="none", color=colour,
                       label=f"Ghia et al., Re {reynolds}")
            du = np.abs(np.interp(GHIA_Y, ys, u_of_y) - GHIA_U[reynolds]).max()
            dv = np.abs(np.interp(GHIA_X, xs, v_of_x) - GHIA_V[reynolds]).max()
            print(f"{folder}: Re {reynolds}: largest difference from the table: "
                  f"u {du:.3f}, v {dv:.3f}")
    left.set(xlabel="u", ylabel="y", title="u on the vertical centreline")
    right.set(xlabel="x", ylabel="v", title="v on the horizontal centreline")
    for axes in (left, right):
        axes.grid(alpha=0.3)
        axes.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(args.output, dpi=120)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
