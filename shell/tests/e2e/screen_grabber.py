#!/usr/bin/env python3
"""X-level screenshots on request, fast enough to take several a second on a
busy machine: for each line read from standard input, grabs the whole root
window and writes one line: the time the pixels arrived (Unix time in
milliseconds), the SHA-256 of the screen's pixels and the pixels of the box
(B, G, R, unused: four bytes each, row after row) in base64, separated by
spaces.
Usage: screen_grabber.py X Y WIDTH HEIGHT   (the box, in screen pixels)"""
import base64
import ctypes
import hashlib
import sys
import time


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
Z_PIXMAP = 2
LSB_FIRST = 0

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
root = x11.XDefaultRootWindow(display)
screen = x11.XDefaultScreen(display)
width, height = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
bx, by, bw, bh = (int(v) for v in sys.argv[1:5])
if bx < 0 or by < 0 or bw <= 0 or bh <= 0 or bx + bw > width or by + bh > height:
    sys.exit("the box must lie on the screen")

for _ in sys.stdin:
    image = x11.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, Z_PIXMAP)
    if not image:
        sys.exit("XGetImage failed")
    taken = int(time.time() * 1000)
    im = image.contents
    if im.bits_per_pixel != 32 or im.byte_order != LSB_FIRST:
        sys.exit(f"unexpected pixel layout: {im.bits_per_pixel} bits, byte order {im.byte_order}")
    pixels = ctypes.string_at(im.data, im.bytes_per_line * height)
    stride = im.bytes_per_line
    x11.XDestroyImage(image)
    box = b"".join(pixels[(by + y) * stride + bx * 4:(by + y) * stride + (bx + bw) * 4] for y in range(bh))
    sys.stdout.write(f"{taken} {hashlib.sha256(pixels).hexdigest()} {base64.b64encode(box).decode()}\n")
    sys.stdout.flush()
