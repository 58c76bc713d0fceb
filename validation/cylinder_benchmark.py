#!/usr/bin/env python3
"""Compares a run of the cylinder benchmark with the published ranges.

usage: cylinder_benchmark.py 1|2 FOLDER

1 is the steady benchmark at Re 20 (TUREK1), 2 the periodic one at Re 100
(TUREK2), after Schäfer & Turek (1996). FOLDER holds what the run wrote:
FORCES.csv, PROBES.csv with the probes at (0.15, 0.2) and (0.25, 0.2), the
front and the back of the cylinder, and the summary of --summary as
summary.json. A run that writes all three:

    flowsim --batch TUREK2 --probe .15,.2 --probe .25,.2 --summary summary.json

Steady: CD and CL are the last values of FORCES.csv, the pressure difference
the last one of the probes, the recirculation length the summary's.
Periodic: over the last whole period of the lift (between its last two
upward crossings of its mean), CD max and CL max, the Strouhal number
St = f D / U from that period (D 0.1, U the mean inflow speed 1), and the
pressure difference half a period after the time of CL max, interpolated
linearly in time between the probes' lines.
"""
import csv
import json
import os
import sys

RANGES = {
    1: [("CD", 5.57, 5.59), ("CL", 0.0104, 0.0110), ("dP", 0.1172, 0.1176),
        ("La", 0.0842, 0.0852)],
    2: [("St", 0.2950, 0.3050), ("CD max", 3.22, 3.24), ("CL max", 0.99, 1.01),
        ("dP", 2.46, 2.50)],
}
FRONT, BACK = (0.15, 0.2), (0.25, 0.2)
DIAMETER, SPEED = 0.1, {1: 0.2, 2: 1.0}


def read_forces(folder):
    t, cd, cl = [], [], []
    with open(os.path.join(folder, "FORCES.csv")) as f:
        for row in csv.DictReader(f):
            if int(row["BODY"]) == 1:
                t.append(float(row["TIME"]))
                cd.append(float(row["CD"]))
                cl.append(float(row["CL"]))
    return t, cd, cl


def read_pressure_difference(folder):
    """TIME -> p(front) - p(back), from the probes nearest the two points."""
    front, back = {}, {}
    with open(os.path.join(folder, "PROBES.csv")) as f:
        for row in csv.DictReader(f):
            point = (float(row["X"]), float(row["Y"]))
            near = lambda p: abs(point[0] - p[0]) < 1e-6 and abs(point[1] - p[1]) < 1e-6
            if near(FRONT):
                front[float(row["TIME"])] = float(row["P"])
            elif near(BACK):
                back[float(row["TIME"])] = float(row["P"])
    times = sorted(set(front) & set(back))
    if not times:
        sys.exit("PROBES.csv has no probes at (0.15, 0.2) and (0.25, 0.2)")
    return times, [front[t] - back[t] for t in times]


def at_time(times, values, t):
    for k in range(1, len(times)):
        if times[k] >= t:
            w = (t - times[k - 1]) / (times[k] - times[k - 1])
            return values[k - 1] + w * (values[k] - values[k - 1])
    return values[-1]


def upward_crossings(t, v, level):
    out = []
    for k in range(1, len(t)):
        if v[k - 1] < level <= v[k]:
            out.append(t[k - 1] + (t[k] - t[k - 1]) * (level - v[k - 1]) / (v[k] - v[k - 1]))
    return out


def steady(folder):
    t, cd, cl = read_forces(folder)
    pt, dp = read_pressure_difference(folder)
    found = {"CD": cd[-1], "CL": cl[-1], "dP": dp[-1]}
    with open(os.path.join(folder, "summary.json")) as f:
        summary = json.load(f)
    body = summary["bodies"][0]
    found["La"] = body.get("recirculation")
    return found


def periodic(folder):
    t, cd, cl = read_forces(folder)
    half = len(t) // 2
    mean = sum(cl[half:]) / len(cl[half:])
    ups = upward_crossings(t, cl, mean)
    if len(ups) < 2:
        sys.exit("FORCES.csv holds less than one whole period of the lift")
    t0, t1 = ups[-2], ups[-1]
    span = [k for k in range(len(t)) if t0 <= t[k] <= t1]
    k_max = max(span, key=lambda k: cl[k])
    period = t1 - t0
    pt, dp = read_pressure_difference(folder)
    return {
        "St": DIAMETER / (period * SPEED[2]),
        "CD max": max(cd[k] for k in span),
        "CL max": cl[k_max],
        "dP": at_time(pt, dp, t[k_max] + period / 2),
    }


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("1", "2"):
        sys.exit(__doc__.split("\n\n")[1])
    case, folder = int(sys.argv[1]), sys.argv[2]
    found = steady(folder) if case == 1 else periodic(folder)
    for name, low, high in RANGES[case]:
        value = found.get(name)
        if value is None:
            print(f"{name:8} {'-':>9}   published {low} to {high}")
            continue
        mark = "in range" if low <= value <= high else ("below" if value < low else "above")
        print(f"{name:8} {value:9.4f}   published {low} to {high}   {mark}")


main()
