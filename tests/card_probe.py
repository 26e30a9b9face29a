# Reads the game window's pixels: "0:30" when the 0:30 card is face up (the timer panel shown
# beside a card text of two lines), "timer" for the other timer cards (longer texts), "none"
# when no timer is shown; then a checksum of the card text's pixels, which tells a newly turned
# card from the one before, or "blank" when no card text is shown. Usage: card_probe.py WINDOW-ID MENU-BAR-HEIGHT (DISPLAY from the
# environment). Places are client-area pixels from the layout: the timer frame at (227, 343), the
# card text at (353, 59) with its third and fourth lines at y 92 to 117.
import ctypes
import sys
import zlib
from ctypes import c_char_p, c_int, c_uint, c_ulong, c_void_p

x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [c_char_p]
x.XGetImage.restype = c_void_p
x.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
x.XGetPixel.restype = c_ulong
x.XGetPixel.argtypes = [c_void_p, c_int, c_int]
ZPixmap = 2

window, menu = int(sys.argv[1]), int(sys.argv[2])
display = x.XOpenDisplay(None)
image = x.XGetImage(display, window, 0, 0, 619, 391 + menu, 0xffffffff, ZPixmap) if display else None
if not image:
    sys.exit("cannot read the window")


def pixel(px, py):
    return x.XGetPixel(image, px, py + menu) & 0xffffff


def red(p):
    return (p >> 16) & 255 > 0xa0 and (p >> 8) & 255 < 0x60


if pixel(232, 373) != 0xc0c0c0:
    state = "none"
elif any(red(pixel(px, py)) for py in range(92, 118) for px in range(355, 535)):
    state = "timer"
else:
    state = "0:30"
text = bytes(1 if red(pixel(px, py)) else 0 for py in range(59, 276) for px in range(353, 538))
print(state, zlib.crc32(text) if any(text) else "blank")
