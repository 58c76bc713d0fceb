#!/usr/bin/env python3
"""Gathers the --summary files of many runs into one CSV table, one row per
run (and per body, for runs with several), on standard output.

    python3 examples/gather_summaries.py runs > sweep.csv

Each argument is a summary file or a folder searched for summary files
(*.json). The columns: the file, the setup, the input values that differ
between the runs (the ones a sweep varies), how each run ended, its CYCLE
and TIME, and the numbers of each body (mean drag and lift, their swing,
Strouhal number, recirculation length).
"""
import argparse
import csv
import json
import sys
from pathlib import Path

BODY = ["body", "CD_mean", "CD_amplitude", "CL_mean", "CL_amplitude", "St", "steady", "CD",
        "CL", "recirculation"]


def summary_files(paths):
    for path in map(Path, paths):
        if path.is_dir():
            yield from sorted(path.rglob("*.json"))
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="+", help="summary files or folders of them")
    args = parser.parse_args()
    runs = []
    for path in summary_files(args.paths):
        try:
            summary = json.loads(path.read_text())
        except (OSError, ValueError) as error:
            print(f"gather_summaries: {path}: {error}", file=sys.stderr)
            continue
        if "values" in summary and "status" in summary:
            runs.append((path, summary))
    if not runs:
        sys.exit("gather_summaries: no summary files found")
    names = list(runs[0][1]["values"])
    varied = [n for n in names if len({json.dumps(s["values"].get(n)) for _, s in runs}) > 1]
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["file", "setup", *varied, "pressure", "status", "ended", "CYCLE", "TIME",
                  "wall_seconds", *BODY])
    for path, s in runs:
        head = [str(path), s["setup"], *(s["values"].get(n) for n in varied), s["pressure"],
                s["status"], s["ended"], s["CYCLE"], s["TIME"], s["wall_seconds"]]
        for body in s["bodies"] or [{}]:
            out.writerow(head + [body.get(k) for k in BODY])


if __name__ == "__main__":
    main()
