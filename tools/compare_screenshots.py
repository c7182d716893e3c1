#!/usr/bin/env python3
"""Checks that two screenshots of the same frame are both real pictures and nearly alike.

    tools/compare_screenshots.py A.png B.png

Made for the level drawn on the desktop's OpenGL context and on OpenGL ES (tools/gl_screenshots.sh):
the two go through the same shaders, so they differ only where the drivers round differently
(edges, the last bit of a colour). A blank or one-colour frame, a size mismatch, a shift in
colour (say an sRGB-encoding back buffer) or a part missing from one (the UI, the shadows) fails.
Prints the figures either way; exit status 0 when alike, 1 when not, 2 when a file is unreadable.

Reads the PNGs the game writes (8-bit RGB or RGBA, not interlaced) with the standard library only.
"""
import struct
import sys
import zlib

# A frame with fewer distinct colours (to 4 bits a channel) than this is not a picture of a level.
MIN_COLOURS = 40
# Mean difference over every channel of every pixel, out of 255.
MAX_MEAN_DIFFERENCE = 1.5
# A pixel is "different" when a channel is off by more than this...
PIXEL_TOLERANCE = 32
# ...and at most this share of the pixels may be.
MAX_DIFFERENT_SHARE = 0.005


class PngError(Exception):
    pass


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Returns (width, height, rows), each row a bytes object of RGB triples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if not header:
        raise PngError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise PngError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: image data of the wrong length")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                row[i] = (row[i] + _paeth(left, up, corner)) & 255
            elif kind != 0:
                raise PngError(f"{path}: unknown row filter {kind}")
        previous = row
        rgb = bytearray(width * 3)
        for c in range(3):
            rgb[c::3] = row[c::channels]
        rows.append(bytes(rgb))
    return width, height, rows


def distinct_colours(rows):
    seen = set()
    for row in rows[::2]:
        for i in range(0, len(row), 6):
            seen.add((row[i] >> 4, row[i + 1] >> 4, row[i + 2] >> 4))
    return len(seen)


def compare(a, b):
    """Returns (mean difference, share of pixels off by more than the tolerance)."""
    total, different, pixels = 0, 0, 0
    for ra, rb in zip(a, b):
        for i in range(0, len(ra), 3):
            d = (abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2]))
            total += d[0] + d[1] + d[2]
            different += max(d) > PIXEL_TOLERANCE
            pixels += 1
    return total / (3 * pixels), different / pixels


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        (wa, ha, a), (wb, hb, b) = read_png(argv[1]), read_png(argv[2])
    except (OSError, PngError, zlib.error) as e:
        print(f"compare_screenshots: {e}", file=sys.stderr)
        return 2
    if (wa, ha) != (wb, hb):
        print(f"compare_screenshots: sizes differ: {wa}x{ha} and {wb}x{hb}")
        return 1
    ok = True
    for name, rows in ((argv[1], a), (argv[2], b)):
        colours = distinct_colours(rows)
        print(f"{name}: {wa}x{ha}, {colours} colours")
        if colours < MIN_COLOURS:
            print(f"compare_screenshots: {name} is blank (fewer than {MIN_COLOURS} colours)")
            ok = False
    mean, share = compare(a, b)
    print(f"mean difference {mean:.3f} / 255 (at most {MAX_MEAN_DIFFERENCE}), "
          f"{share * 100:.3f}% of pixels off by more than {PIXEL_TOLERANCE} "
          f"(at most {MAX_DIFFERENT_SHARE * 100:.1f}%)")
    if mean > MAX_MEAN_DIFFERENCE or share > MAX_DIFFERENT_SHARE:
        print("compare_screenshots: the two pictures differ")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
