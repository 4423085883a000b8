#!/usr/bin/env python3
"""What an engineer's numpy script does for kaldo-view's three timed tasks on
an element file: the far field as the direct sum of w exp(j r . u) over the
elements, in complex128, in one process, a block of directions at a time.

    python3 bench/numpy_view.py FILE.kel cuts|map|directivity

cuts: the phi 0 and phi 90 cuts at 0.05 degree steps (7200 directions each),
their peaks; map: |F|^2 on the 256 x 256 u-v grid of the front hemisphere;
directivity: |F|^2 integrated over the sphere on a Gauss-Legendre rule in
cos(theta) by equal steps in phi (116505 directions for the 181 x 181 grid of
bench/bench_view.cpp), against its peak.  Prints one figure for each.
"""
import struct
import sys

import numpy as np

BLOCK = 256


def read_elements(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<h", data, 0)[0]
    rec = np.frombuffer(data, dtype="<f4", count=17 * count, offset=68).reshape(count, 17)
    pos = rec[:, 0:3].astype(np.float64)
    w = rec[:, 3].astype(np.float64) + 1j * rec[:, 4].astype(np.float64)
    return pos - 0.5 * (pos.min(axis=0) + pos.max(axis=0)), w


def power(pos, w, dirs):
    out = np.empty(len(dirs))
    for s in range(0, len(dirs), BLOCK):
        f = np.exp(1j * (dirs[s:s + BLOCK] @ pos.T)) @ w
        out[s:s + BLOCK] = np.abs(f) ** 2
    return out


def cuts(pos, w):
    t = np.radians(np.arange(-180, 180, 0.05))
    peaks = []
    for phi in (0.0, np.pi / 2):
        d = np.stack([np.sin(t) * np.cos(phi), np.sin(t) * np.sin(phi), np.cos(t)], axis=1)
        peaks.append(power(pos, w, d).max())
    return max(peaks)


def sky_map(pos, w, n=256):
    c = -1 + (np.arange(n) + 0.5) * 2 / n
    u, v = np.meshgrid(c, c)
    inside = u * u + v * v < 1
    d = np.stack([u[inside], v[inside], np.sqrt(1 - u[inside] ** 2 - v[inside] ** 2)], axis=1)
    return power(pos, w, d).max()


def directivity(pos, w):
    r = np.sqrt((pos ** 2).sum(axis=1)).max()
    nodes = int(np.ceil((2 * r + 4 * np.cbrt(2 * r) + 9) / 2))
    mu, wt = np.polynomial.legendre.leggauss(nodes)
    keep = mu >= 0  # a flat array radiates alike on both sides
    total, top = 0.0, 0.0
    for m, g in zip(mu[keep], wt[keep]):
        s = np.sqrt(1 - m * m)
        k = max(8, int(np.ceil(2 * r * s + 4 * np.cbrt(2 * r * s) + 8)))
        phi = 2 * np.pi * np.arange(k) / k
        d = np.stack([s * np.cos(phi), s * np.sin(phi), np.full(k, m)], axis=1)
        p = power(pos, w, d)
        total += (g if m == 0 else 2 * g) * 2 * np.pi / k * p.sum()
        top = max(top, p.max())
    return 10 * np.log10(4 * np.pi * top / total)


def main():
    pos, w = read_elements(sys.argv[1])
    task = sys.argv[2]
    value = {"cuts": cuts, "map": sky_map, "directivity": directivity}[task](pos, w)
    print("%s %.6g" % (task, value))


if __name__ == "__main__":
    main()
