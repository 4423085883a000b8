#!/usr/bin/env python3
"""The work of the 32761-element benchmark session, as an engineer would script
it with numpy: the measure kaldo's whole-session time is compared against.

A 181 x 181 grid, 0.6 in. apart, at 10 GHz, with a point-sampled Taylor taper
(30 dB, n-bar 5) along both axes; rotated 30 degrees in its plane (the elements'
axes too), translated by (1.5, -2.0) in., every element tilted 10 degrees
towards its own azimuth; written as an element file (68-byte records, header
first, positions in phase radians); listed into kaldo.out; and written as a BSC
receiver deck big.bsc.  Runs in the current directory:

    python3 numpy_session.py
"""
import numpy as np

SIDE = 181
SPACING = 0.6  # inches
FREQ_GHZ = 10.0
WAVENUMBER = 0.5323447 * FREQ_GHZ  # radians per inch
SLL_DB = 30.0
NBAR = 5
ROTATION_DEG = 30.0
SHIFT = (1.5, -2.0)
TILT_DEG = 10.0
PATTERN = "horn.paf"


def taylor_points(n, spacing, sll_db, nbar):
    """Taylor line-source distribution sampled at the element positions, peak 1."""
    r = 10.0 ** (sll_db / 20.0)
    a = np.arccosh(r) / np.pi
    sigma2 = nbar**2 / (a**2 + (nbar - 0.5) ** 2)
    m = np.arange(1, nbar)
    f = np.empty(nbar - 1)
    for i, mm in enumerate(m):
        num = np.prod(1.0 - mm**2 / (sigma2 * (a**2 + (m - 0.5) ** 2)))
        others = m[m != mm]
        den = 2.0 * np.prod(1.0 - mm**2 / others**2.0)
        f[i] = (-1.0) ** (mm + 1) * num / den
    x = (np.arange(n) - (n - 1) / 2.0) * spacing
    p = x / (n * spacing / 2.0)  # -1 .. 1 over the aperture
    g = 1.0 + 2.0 * (f[None, :] * np.cos(np.pi * np.outer(p, m))).sum(axis=1)
    return x, g / g.max()


def rot_z(angle):
    c, s = np.cos(angle), np.sin(angle)
    out = np.zeros(angle.shape + (3, 3))
    out[..., 0, 0], out[..., 0, 1] = c, s
    out[..., 1, 0], out[..., 1, 1] = -s, c
    out[..., 2, 2] = 1.0
    return out


def rot_y(angle):
    c, s = np.cos(angle), np.sin(angle)
    out = np.zeros(np.shape(angle) + (3, 3))
    out[..., 0, 0], out[..., 0, 2] = c, -s
    out[..., 1, 1] = 1.0
    out[..., 2, 0], out[..., 2, 2] = s, c
    return out


def main():
    deg = np.pi / 180.0
    # Generation: X runs fastest, the taper is the product of the two axes'.
    x1, w1 = taylor_points(SIDE, SPACING, SLL_DB, NBAR)
    xx, yy = np.meshgrid(x1, x1)
    amp = (np.outer(w1, w1)).ravel()
    pos = np.stack([xx.ravel(), yy.ravel(), np.zeros(SIDE * SIDE)], axis=1)
    n = pos.shape[0]
    e1 = np.zeros(n)
    e2 = np.zeros(n)
    e3 = np.zeros(n)
    mats = np.broadcast_to(np.eye(3), (n, 3, 3)).copy()

    # Rotation in the plane, the elements' axes too.
    a = ROTATION_DEG * deg
    rz = rot_z(np.array(a))
    pos = pos @ rz.T
    e1 = e1 - a
    mats = mats @ rz.T
    # Translation in the plane.
    pos[:, 0] += SHIFT[0]
    pos[:, 1] += SHIFT[1]
    # Tilt towards each element's azimuth: M = R_Y(t) R_Z(e1) M.
    tm = rot_y(np.full(n, TILT_DEG * deg)) @ rot_z(e1)
    mats = tm @ mats

    # Merge: positions in phase radians, Euler angles from the matrices.
    e2 = np.arccos(np.clip(mats[:, 2, 2], -1.0, 1.0))
    e1 = np.arctan2(mats[:, 2, 1], mats[:, 2, 0])
    e3 = np.arctan2(mats[:, 1, 2], -mats[:, 0, 2])
    rec = np.zeros((n, 17), dtype="<f4")
    rec[:, 0:3] = pos * WAVENUMBER
    rec[:, 3] = amp
    rec[:, 5], rec[:, 6], rec[:, 7] = e1, e2, e3
    rec[:, 8:17] = mats.transpose(0, 2, 1).reshape(n, 9)  # column by column
    header = np.zeros(17, dtype="<f4")
    hb = header.view(np.uint8)
    hb[0:2] = np.frombuffer(np.int16(n).tobytes(), np.uint8)
    header[1] = FREQ_GHZ
    with open("big.kel", "wb") as f:
        f.write(header.tobytes())
        f.write(rec.tobytes())

    # Listing of the file, read back.
    back = np.fromfile("big.kel", dtype="<f4").reshape(-1, 17)[1:]
    p = back[:, 0:3].astype(np.float64) / WAVENUMBER
    are, aim = back[:, 3].astype(np.float64), back[:, 4].astype(np.float64)
    db = 10.0 * np.log10(are**2 + aim**2)
    ph = np.arctan2(aim, are) / deg
    eu = back[:, 5:8].astype(np.float64) / deg
    rows = np.column_stack([p, db, ph, eu])
    lines = ["", " KALDO file: big.kel" + " " * 45 + "Length units: in.", "", " File:" + "big.kel".ljust(51), "",
             "                    Location                    Element",
             " No        X         Y         Z      Ampl(dB)   Phase      Euler Angles"]
    fmt = "%5d %10.3f%10.3f%10.3f  %7.2f %7.2f %7.2f %7.2f %7.2f"
    lines += [fmt % ((i + 1,) + tuple(r)) for i, r in enumerate(rows.tolist())]
    with open("kaldo.out", "w") as f:
        f.write("\n".join(lines) + "\n")

    # The BSC receiver deck: positions in inches, pointing and x-axis angles.
    m = back[:, 8:17].astype(np.float64).reshape(n, 3, 3).transpose(0, 2, 1)
    z_axis, x_axis = m[:, 2, :], m[:, 0, :]
    thz = np.arccos(np.clip(z_axis[:, 2], -1, 1)) / deg
    phz = np.arctan2(z_axis[:, 1], z_axis[:, 0]) / deg
    thx = np.arccos(np.clip(x_axis[:, 2], -1, 1)) / deg
    phx = np.arctan2(x_axis[:, 1], x_axis[:, 0]) / deg
    pattern = ('"' + PATTERN + '"').ljust(70)
    entry = "NR:\nRI:\n%11.5f%11.5f%11.5f\n%11.4f%11.4f%11.4f%11.4f\n10\n" + pattern + "\nXQ:\n"
    deck = np.column_stack([p, thz, phz, thx, phx]).tolist()
    with open("big.bsc", "w") as f:
        f.write("".join(entry % tuple(r) for r in deck))


if __name__ == "__main__":
    main()
