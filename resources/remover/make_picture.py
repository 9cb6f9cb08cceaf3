#!/usr/bin/python3
"""Draws Form1.jpg, the removal program's picture: a sheet whose cells hold
lines of text, a tick over it, and the product's name, on a teal sky that
fades into the message line's light orange at the foot. Baseline JPEG, so
every picture loader reads it.

Run with Debian's python3 (python3-pil): /usr/bin/python3 make_picture.py
"""
import os

from PIL import Image, ImageDraw, ImageFont

# The picture box of the window: 299 by 282 points at 96 dpi.
WIDTH, HEIGHT = 399, 376
TEAL = (0, 64, 64)
ORANGE = (255, 224, 192)
HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/truetype/dejavu"


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def font(name, size):
    try:
        return ImageFont.truetype(os.path.join(FONTS, name), size)
    except OSError:
        return ImageFont.load_default()


def draw():
    img = Image.new("RGB", (WIDTH, HEIGHT))
    d = ImageDraw.Draw(img)
    # Sky: teal at the top, light orange where the message line sits.
    for y in range(HEIGHT):
        t = max(0.0, (y - 120) / (HEIGHT - 140))
        d.line([(0, y), (WIDTH, y)], fill=mix(TEAL, ORANGE, min(1.0, t) ** 1.4))

    # The sheet: a white card with a header row, a row-number column and
    # cells holding bars of "words".
    left, top, cols, rows, cw, rh = 62, 86, 4, 7, 66, 26
    right, bottom = left + 28 + cols * cw, top + 22 + rows * rh
    d.rectangle([left + 6, top + 6, right + 6, bottom + 6], fill=mix(TEAL, (0, 0, 0), 0.4))
    d.rectangle([left, top, right, bottom], fill=(255, 255, 255), outline=(40, 90, 90))
    d.rectangle([left, top, right, top + 22], fill=(226, 238, 236))
    d.rectangle([left, top, left + 28, bottom], fill=(226, 238, 236))
    small = font("DejaVuSans.ttf", 11)
    for c in range(cols):
        x = left + 28 + c * cw
        d.line([(x, top), (x, bottom)], fill=(180, 200, 198))
        d.text((x + cw // 2 - 4, top + 4), "ABCD"[c], font=small, fill=(40, 90, 90))
    for r in range(rows):
        y = top + 22 + r * rh
        d.line([(left, y), (right, y)], fill=(180, 200, 198))
        d.text((left + 9, y + 6), str(r + 1), font=small, fill=(40, 90, 90))
        for c in range(cols):
            x = left + 28 + c * cw + 6
            # Words of lengths that vary from cell to cell.
            lengths = [(r * 7 + c * 5 + k * 3) % 4 + 2 for k in range(3)]
            for n in lengths:
                w = n * 4
                if x + w > left + 28 + (c + 1) * cw - 6:
                    break
                d.rectangle([x, y + 10, x + w, y + 15], fill=(96, 140, 138))
                x += w + 4

    # A tick in a disc: the work is done.
    cx, cy, radius = 318, 92, 40
    d.ellipse([cx - radius, cy - radius, cx + radius, cy + radius], fill=ORANGE, outline=(255, 255, 255), width=4)
    d.line([(cx - 20, cy + 2), (cx - 5, cy + 18), (cx + 22, cy - 16)], fill=TEAL, width=9, joint="curve")

    # The name.
    d.text((24, 18), "Lexitally", font=font("DejaVuSans-Bold.ttf", 34), fill=(255, 255, 255))
    d.text((28, 60), "word count for Excel", font=font("DejaVuSans.ttf", 14), fill=ORANGE)
    d.text((214, 26), "2.0", font=font("DejaVuSans-Bold.ttf", 20), fill=ORANGE)
    return img


def main():
    path = os.path.join(HERE, "Form1.jpg")
    draw().save(path, "JPEG", quality=88, optimize=False, progressive=False, subsampling="4:2:0")
    print(path, os.path.getsize(path), "bytes")


if __name__ == "__main__":
    main()
