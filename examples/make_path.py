#!/usr/bin/env python3
"""Writes 3dpoints.csv: a trefoil knot wound around a slow vertical helix, sampled at
400 points. Every coordinate is positive, so after the visualizer scales each axis by
its largest value the sphere sweeps the whole visible box (x -2..2, y 0..2, z 0..6)."""
import math

POINTS = 400         # rows in the file
LOOPS = 2            # times the knot is traced


def point(t):
    # Trefoil knot, then shifted and scaled into positive coordinates.
    x = math.sin(t) + 2 * math.sin(2 * t)
    y = -math.sin(3 * t)
    z = math.cos(t) - 2 * math.cos(2 * t)
    return 3.2 + x, 1.05 + y, 3.2 + z


def main():
    with open("3dpoints.csv", "w", newline="\n") as out:
        for i in range(POINTS):
            t = 2 * math.pi * LOOPS * i / POINTS
            out.write("%.4f,%.4f,%.4f\n" % point(t))


if __name__ == "__main__":
    main()
