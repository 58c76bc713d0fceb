#!/usr/bin/env python3
"""Prints the reattachment length behind a backward-facing step, in step
heights, from a RESTART.DAT written at the end of a run.

usage: step_reattachment.py RESTART.DAT DELX STEP_HEIGHT STEP_COLUMNS

DELX is the setup's cell width, STEP_HEIGHT the height of the step (STEP: 1)
and STEP_COLUMNS the number of solid columns of the step in the obstacle
picture (its face lies at x = STEP_COLUMNS * DELX).

U(I, J) lies on the right face of cell (I, J), at x = (I - 1) * DELX; the row
next to the floor is J = 2. Behind the step the eddy turns the flow there
backwards; the stream reattaches where U first changes sign from negative to
positive (a weak corner eddy right behind the step, turning the other way,
comes before the first negative U and is passed over). The point is found by
linear interpolation between the two faces of the sign change.
"""
import sys


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.split("\n\n")[1])
    path = sys.argv[1]
    delx, height, columns = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    floor = {}
    for line in open(path):
        f = line.split()
        if len(f) == 5 and int(f[1]) == 2:
            floor[int(f[0])] = float(f[2])
    # The faces behind the step's face (I - 1 = STEP_COLUMNS), at x and U.
    faces = [((i - 1) * delx, floor[i]) for i in sorted(floor) if i - 1 > columns]
    backwards = False
    for (x0, u0), (x1, u1) in zip(faces, faces[1:]):
        backwards = backwards or u0 < 0
        if backwards and u0 < 0 <= u1:
            x = x0 + (x1 - x0) * (-u0) / (u1 - u0)
            print(f"{(x - columns * delx) / height:.3f}")
            return
    sys.exit("no reattachment: U on the floor row never turns from negative to positive")


main()
