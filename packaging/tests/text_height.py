#!/usr/bin/env python3
"""Measures how tall the first line of dark text on a screendump is, to compare scales.

Usage: text_height.py IMAGE...
Prints, for each IMAGE (any format ImageMagick's convert reads), "IMAGE TOP HEIGHT": the
first band of pixel rows from the top that hold dark pixels (every channel below DARK, a
few in a row), as on the wizard's page its title is the first dark text. A band is rows
with dark pixels one after another; a gap of up to GAP_SHARE of the band's height so far
(at least 2 rows: the strokes of a glyph may leave a row empty) stays in it. Exits 1 when an image holds
no dark row.
"""

import subprocess
import sys

# A channel value below this is dark: the page's text is #333 and its antialiased edges
# lighter; the page's greys and colours are lighter than this.
DARK = 100
# A row is dark with at least this many dark pixels (not a speck).
MIN_PIXELS = 3
GAP_SHARE = 0.15


def read_ppm(path):
    """Returns (width, height, rows) of the image at PATH, converted to a binary PPM."""
    data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    size = width * 3
    return width, height, [fields[4][y * size : (y + 1) * size] for y in range(height)]


def dark_row(row):
    """Whether ROW (RGB bytes) holds at least MIN_PIXELS dark pixels."""
    count = 0
    for x in range(0, len(row), 3):
        if row[x] < DARK and row[x + 1] < DARK and row[x + 2] < DARK:
            count += 1
            if count >= MIN_PIXELS:
                return True
    return False


def first_band(rows):
    """Returns (top, height) of the first band of dark rows, or None."""
    top = last = None
    for y, row in enumerate(rows):
        if dark_row(row):
            if top is None:
                top = y
            last = y
        elif top is not None and y - last - 1 > max(2, GAP_SHARE * (last - top + 1)):
            break
    return None if top is None else (top, last - top + 1)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    status = 0
    for path in argv[1:]:
        band = first_band(read_ppm(path)[2])
        if band is None:
            print(f"{path}: no dark text", file=sys.stderr)
            status = 1
            continue
        print(path, *band)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
