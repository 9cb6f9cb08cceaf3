#!/usr/bin/env python3
"""Draws the add-in's Ribbon pictures, resources 101 to 112, as .bmp files.

101-111 are 30 x 29 language tiles: a rounded square in the language's colour
with its code in dark capitals. 112 is 16 x 16: a small window holding a
bulleted list, the picture of the language list update. Every file is an
uncompressed bottom-up bitmap of 16 bits per pixel, 5 bits each for red,
green and blue, as the resource compiler embeds it unchanged.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent

# 5 x 7 capitals, drawn twice their size on a tile.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
}

# Resource id, code, tile colour: light enough shades that dark letters read.
TILES = [
    (101, "EN", (0x5B, 0x9B, 0xF5)),  # blue
    (102, "HI", (0x4C, 0xC0, 0x5A)),  # green
    (103, "AR", (0xBC, 0xB4, 0x3C)),  # olive
    (104, "KO", (0xE8, 0x5C, 0xE0)),  # magenta
    (105, "JA", (0xF8, 0xA8, 0xC8)),  # pink
    (106, "FR", (0x3C, 0xB8, 0xB0)),  # teal
    (107, "DE", (0xE8, 0x40, 0x5C)),  # crimson
    (108, "IT", (0x9C, 0xB4, 0x50)),  # olive green
    (109, "ZS", (0xB4, 0xF0, 0x3C)),  # lime
    (110, "RU", (0xB0, 0x80, 0xE8)),  # purple
    (111, "ES", (0xF0, 0x50, 0x40)),  # red
]

WHITE = (0xFF, 0xFF, 0xFF)
INK = (0x14, 0x14, 0x28)
TILE_WIDTH, TILE_HEIGHT, TILE_RADIUS = 30, 29, 6


def darker(colour, factor=0.6):
    return tuple(int(c * factor) for c in colour)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def inside_rounded(x, y, width, height, radius):
    """Whether the pixel centre lies in the rounded rectangle of the given size."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius**2


def tile(code, colour):
    pixels = canvas(TILE_WIDTH, TILE_HEIGHT, WHITE)
    edge = darker(colour)
    for y in range(TILE_HEIGHT):
        for x in range(TILE_WIDTH):
            if inside_rounded(x - 1, y - 1, TILE_WIDTH - 2, TILE_HEIGHT - 2, TILE_RADIUS - 1):
                pixels[y][x] = colour
            elif inside_rounded(x, y, TILE_WIDTH, TILE_HEIGHT, TILE_RADIUS):
                pixels[y][x] = edge
    scale, gap = 2, 2
    text_width = len(code) * 5 * scale + (len(code) - 1) * gap
    left, top = (TILE_WIDTH - text_width) // 2, (TILE_HEIGHT - 7 * scale) // 2
    for index, letter in enumerate(code):
        x0 = left + index * (5 * scale + gap)
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + row * scale + dy][x0 + column * scale + dx] = INK
    return pixels


def list_window():
    frame, title, bullet, line = (0x40, 0x50, 0x70), (0x30, 0x70, 0xD0), (0x20, 0x60, 0xC0), (0x70, 0x70, 0x70)
    pixels = canvas(16, 16, WHITE)
    for y in range(1, 15):
        for x in range(1, 15):
            border = x in (1, 14) or y in (1, 14)
            pixels[y][x] = frame if border else title if y <= 3 else WHITE
    for y in (6, 9, 12):
        for x in (3, 4):
            pixels[y - 1][x] = pixels[y][x] = bullet
        for x in range(6, 13):
            pixels[y][x] = line
    return pixels


def bitmap(pixels):
    """The .bmp file of the pixels (rows top-down): 16-bit 5-5-5, bottom-up."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 2 + 3) // 4 * 4
    rows = []
    for row in reversed(pixels):
        data = b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)) for r, g, b in row)
        rows.append(data + b"\0" * (stride - len(data)))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def main():
    for resource, code, colour in TILES:
        (HERE / f"{resource}.bmp").write_bytes(bitmap(tile(code, colour)))
    (HERE / "112.bmp").write_bytes(bitmap(list_window()))


if __name__ == "__main__":
    main()
