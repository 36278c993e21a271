# Writes the source pictures of the fixtures; the tests use the same formulas.
import sys

out = sys.argv[1]
W, H = 5, 3


def rgba(x, y):
    alpha = [255, 205, 155, 105, 0][x] if y != 1 else 255
    return (40 * x + 10, 60 * y + 20, x * y * 30 + 5, alpha)


with open(out + "/rgba.pam", "wb") as f:
    f.write(b"P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
    f.write(bytes(c for y in range(H) for x in range(W) for c in rgba(x, y)))
with open(out + "/rgb.ppm", "wb") as f:
    f.write(b"P6\n5 3\n255\n")
    f.write(bytes(c for y in range(H) for x in range(W) for c in rgba(x, y)[:3]))
with open(out + "/grey.pgm", "wb") as f:
    f.write(b"P5\n5 3\n255\n")
    f.write(bytes(x * 50 + y * 20 for y in range(H) for x in range(W)))
with open(out + "/halves.ppm", "wb") as f:
    f.write(b"P6\n16 16\n255\n")
    f.write(bytes(c for y in range(16) for x in range(16) for c in ((200, 100, 50) if y < 8 else (20, 40, 60))))
