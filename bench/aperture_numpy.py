"""The aperture method's kernel in numpy and scipy, flaresim's peer in
bench/run.sh:

    /usr/bin/python3 aperture_numpy.py MODELS FIELDS REPEATS

reads the models bench/aperture_kernel.cpp wrote, computes the same far
field with the same Gauss-Legendre orders (numpy's leggauss), each distinct
|sin theta| once, scipy's j0, j1 and jv, as whole arrays; writes FIELDS in
the same layout and prints, over every model, the processor microseconds
(every thread of the process, not the time it waited for other load) of
the fastest of REPEATS passes."""
import math
import sys
import time

import numpy as np
from scipy import special


def rule(n):
    x, w = np.polynomial.legendre.leggauss(n)
    return (x + 1) / 2, w / 2


def circular(m):
    field, radius, slant, lam, step, n, alpha = m
    half = round(180 / step)
    k = 2 * math.pi / lam
    s, w = rule(n)
    r = s * radius
    x1 = 1.8411837813406593 * s
    if field == 2:
        f0, f2 = 2 * special.j0(2.4048255576957728 * s), np.zeros(n)
    else:
        f0, f2 = special.j0(x1), special.jv(2, x1)
        if field == 1:
            x2 = 3.8317059702075123 * s
            f0 = f0 + alpha * special.j0(x2)
            f2 = f2 - alpha * special.jv(2, x2)
    wr = w * radius * r
    if math.isfinite(slant) and slant > radius:
        axial = math.sqrt(slant * slant - radius * radius)
        e = wr * np.exp(1j * k * (np.sqrt(axial * axial + r * r) - axial))
    else:
        e = wr.astype(complex)
    power = np.sum(math.pi / 2 * (f0 * f0 + f2 * f2) * wr)
    scale = math.sqrt(4 * math.pi / (lam * lam * power)) * math.pi
    sines = np.sin(np.pi * np.arange(half // 2 + 1) / half)
    x = np.outer(sines, k * r)
    b0 = special.j0(x)
    with np.errstate(divide="ignore", invalid="ignore"):
        b2 = np.where(x > 0, 2 * special.j1(x) / x - b0, 0.0)
    a0, a2 = b0 @ (f0 * e), b2 @ (f2 * e)
    i = np.arange(2 * half + 1)
    mm = np.abs(i - half)
    j = np.minimum(mm, half - mm)
    h = (1 + np.cos(np.pi * (i - half) / half)) / 2 * scale
    return np.stack([h * (a0[j] - a2[j]), h * a0[j], -h * a2[j], h * (a0[j] + a2[j])], axis=1)


def pyramidal(m):
    height, width, rho_e, rho_h, lam, step, nx, ny = m
    half = round(180 / step)
    k = 2 * math.pi / lam
    t, w = rule(nx)
    x = t * height / 2
    gx = w * height * np.exp(1j * k * x * x / (2 * rho_e))
    t, w = rule(ny)
    y = t * width / 2
    gy = w * width * np.cos(np.pi * y / width) * np.exp(1j * k * y * y / (2 * rho_h))
    scale = math.sqrt(4 * math.pi / (lam * lam * (height * width / 2)))
    u = k * np.sin(np.pi * np.arange(half // 2 + 1) / half)
    ix, iy = np.cos(np.outer(u, x)) @ gx, np.cos(np.outer(u, y)) @ gy
    ix45, iy45 = np.cos(np.outer(u / math.sqrt(2), x)) @ gx, np.cos(np.outer(u / math.sqrt(2), y)) @ gy
    ix0, iy0 = np.sum(gx), np.sum(gy)
    i = np.arange(2 * half + 1)
    mm = np.abs(i - half)
    j = np.minimum(mm, half - mm)
    h = (1 + np.cos(np.pi * (i - half) / half)) / 2 * scale
    return np.stack([h * ix[j] * iy0, h * ix45[j] * iy45[j], np.zeros(len(i)), h * ix0 * iy[j]], axis=1)


def kernel(models):
    return [circular(m[1:]) if m[0] == "C" else pyramidal(m[1:]) for m in models]


def main():
    models = []
    for line in open(sys.argv[1]):
        w = line.split()
        if w[0] == "C":
            models.append(("C", int(w[1]), *map(float, w[2:6]), int(w[6]), float(w[7])))
        else:
            models.append(("P", *map(float, w[1:7]), int(w[7]), int(w[8])))
    out = kernel(models)
    with open(sys.argv[2], "w") as f:
        for i, values in enumerate(out):
            for t, row in enumerate(values):
                f.write(f"{i} {t}" + "".join(f" {c.real:.17g} {c.imag:.17g}" for c in row) + "\n")
    times = []
    for _ in range(int(sys.argv[3])):
        t0 = time.process_time()
        kernel(models)
        times.append((time.process_time() - t0) * 1e6)
    times.sort()
    print(f"{times[0]:.3f}" if times else "0")


main()
