#!/usr/bin/env python3
"""Draws skyvista.png (64x64 RGBA): an aircraft over a globe. Standard library only."""
import math
import struct
import sys
import zlib

SIZE = 64
SUB = 4  # subsamples per axis

GLOBE_C, GLOBE_R = (30.0, 36.0), 24.0


def plane_polygon():
    # Top view, nose towards -y, unit length about 1.
    pts = [(0, -1.0), (0.09, -0.8), (0.09, -0.2), (0.85, 0.15), (0.85, 0.28),
           (0.09, 0.08), (0.07, 0.62), (0.35, 0.82), (0.35, 0.92), (0, 0.84)]
    right = pts[1:-1]
    left = [(-x, y) for x, y in reversed(right)]
    return [pts[0]] + right + [pts[-1]] + left


def transform(poly, scale, angle_deg, offset):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(offset[0] + scale * (x * ca - y * sa), offset[1] + scale * (x * sa + y * ca))
            for x, y in poly]


def inside(poly, px, py):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


PLANE = transform(plane_polygon(), 19.0, 45.0, (43.0, 20.0))
HALO = transform(plane_polygon(), 23.0, 45.0, (43.0, 20.5))


def sample(x, y):
    """Colour (r, g, b, a) at a point, painter's order: globe, halo, plane."""
    colour = (0, 0, 0, 0)
    dx, dy = x - GLOBE_C[0], y - GLOBE_C[1]
    d = math.hypot(dx, dy)
    if d <= GLOBE_R:
        shade = 1.0 - 0.35 * (d / GLOBE_R)
        colour = (int(40 * shade), int(110 * shade), int(220 * shade), 255)
        # Parallels and meridians of the globe.
        lat = math.degrees(math.asin(max(-1.0, min(1.0, -dy / GLOBE_R))))
        half = math.sqrt(max(GLOBE_R ** 2 - dy ** 2, 1e-9))
        lon = math.degrees(math.asin(max(-1.0, min(1.0, dx / half))))
        if abs(lat % 30.0) < 2.2 or abs(lon % 45.0) < 3.0 or d > GLOBE_R - 1.2:
            colour = (170, 210, 255, 255)
    if inside(HALO, x, y):
        colour = (255, 255, 255, 255)
    if inside(PLANE, x, y):
        colour = (230, 90, 20, 255)
    return colour


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type None
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = sample(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]),
                              int(acc[2] / acc[3]), int(alpha)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "skyvista.png"
    with open(out, "wb") as f:
        f.write(png(render()))
