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

# The published tables, kept once for this example and the validation.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "validation"))
import ghia_tables  # noqa: E402

GHIA_Y, GHIA_U = np.array(ghia_tables.Y), ghia_tables.U
GHIA_X, GHIA_V = np.array(ghia_tables.X), ghia_tables.V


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
