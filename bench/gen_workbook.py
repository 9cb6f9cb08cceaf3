#!/usr/bin/env python3
"""Writes a deterministic benchmark workbook: N short cells over S sheets.

usage: gen_workbook.py OUT.xlsx [CELLS] [SHEETS]
Texts are short and mostly unique, with some numbers and Booleans, leading,
trailing and doubled spaces, accents and CJK.
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xlsx_writer import Workbook  # noqa: E402

WORDS = ["alpha", "beta", "gamma", "delta", "café", "crème", "東京", "naïve", "data", "word", "count", "sheet"]


def rows(rng, sheet_cells, cols):
    n = 0
    r = 0
    while n < sheet_cells:
        r += 1
        values = []
        for _ in range(min(cols, sheet_cells - n)):
            k = rng.random()
            if k < 0.15:
                values.append(round(rng.random() * 1000, 2))
            elif k < 0.18:
                values.append(rng.random() < 0.5)
            else:
                words = [rng.choice(WORDS) for _ in range(rng.randint(1, 3))]
                text = " ".join(words) + str(rng.randint(0, 99999))
                if k < 0.22:
                    text = "  " + text + " "
                elif k < 0.25:
                    text = text.replace(" ", "  ")
                values.append(text)
            n += 1
        yield r, values


def main():
    out = sys.argv[1]
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    sheets = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    rng = random.Random(20261213)
    wb = Workbook()
    per_sheet = cells // sheets
    for s in range(sheets):
        sheet = wb.add_sheet("Sheet%d" % (s + 1))
        sheet.rows = rows(rng, per_sheet + (cells % sheets if s == sheets - 1 else 0), 10)
    wb.save(out)


if __name__ == "__main__":
    main()
