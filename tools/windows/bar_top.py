#!/usr/bin/env python3
"""Prints where the show's menu bar is in an indexed PNG of the show (its top
row at column 200), -1 when no bar is drawn (a page), or "text" for a picture
of the text screen (720x400: the exit screen). The window test reads the
program's own F12 screenshots with it."""
import struct
import sys
import zlib


def indices(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                raise ValueError("not an 8-bit indexed PNG")
        elif kind == b"IDAT":
            chunks += body
        pos += 12 + length
    raw = zlib.decompress(chunks)
    rows, previous, stride = [], bytearray(width), width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            left = line[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 255
        rows.append(line)
        previous = line
    return rows


def bar_top(rows):
    for y, row in enumerate(rows[:200]):
        if 35 <= row[200] <= 128:
            return y
    return -1


def width(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">I", head[16:20])[0]


if __name__ == "__main__":
    try:
        print("text" if width(sys.argv[1]) == 720 else bar_top(indices(sys.argv[1])))
    except (OSError, ValueError, zlib.error, struct.error) as error:
        print(f"bar_top.py: {error}", file=sys.stderr)
        sys.exit(1)
