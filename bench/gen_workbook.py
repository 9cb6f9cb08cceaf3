#!/usr/bin/env python3
"""Writes the benchmark's deterministic workbooks and their expected counts.

usage: gen_workbook.py cells N OUT_STEM      N cells over five sheets, one hidden
       gen_workbook.py textboxes N OUT_STEM  N text boxes over two sheets
       gen_workbook.py probe N OUT_STEM      one cell of each kind and N drawn cells,
                                             one formula row each

Each run writes OUT_STEM.xlsx (the workbook), OUT_STEM-formulas.xlsx (the same
workbook with a first, active sheet "Counts" holding the add-in's three
formulas for every other sheet, array-entered, with cached results of 0 so a
tool that does not recalculate shows zeros) and OUT_STEM.json (the figures the
add-in must give, worked out here while the cells are written).
"""
import json
import os
import random
import sys
from decimal import ROUND_HALF_UP, Decimal
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xlsx_writer import Workbook, col_name  # noqa: E402

WORDS = ["alpha", "beta", "gamma", "delta", "café", "crème", "東京", "naïve", "data", "word", "count",
         "sheet", "Zürich", "データ", "ok🙂"]
SEED = 20261213
# One cell in so many has a note (the cells themselves stay as they were).
NOTE_EVERY = 1000


class FormulaWorkbook(Workbook):
    """Adds array-entered formula cells, given as ("array", formula)."""

    def _cell(self, ref, v):
        if isinstance(v, tuple) and v[0] == "array":
            return '<c r="%s"><f t="array" ref="%s">%s</f><v>0</v></c>' % (ref, ref, escape(v[1]))
        return super()._cell(ref, v)


def general_text(v):
    """A value's text as the add-in counts it: Excel's General, 15 digits."""
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return "%.15G" % v  # 1E+20, as Excel writes it
    return v


def figures(text):
    """(words, characters without spaces, characters with spaces) in UTF-16 units."""
    units = len(text.encode("utf-16-le")) // 2
    spaces = text.count(" ")
    return len([w for w in text.split(" ") if w]), units - spaces, units


def features(v):
    """What a tool may read differently in one value, and how much of it there is."""
    if v is True:
        return {"TRUE cells": 1}
    if v is False:
        return {"FALSE cells": 1}
    if isinstance(v, float):
        out = {}
        shortest = repr(v).removesuffix(".0")
        extra = len(shortest) - len(general_text(v))
        if extra:
            out["digits beyond General's 15 in shortest form"] = extra
        # Rounding the shortest text instead of the number itself goes the
        # other way on a tie in that text: 19851.08056766895 is just below
        # ...895 in binary.
        d = Decimal(shortest)
        rounded = d.quantize(Decimal(1).scaleb(d.adjusted() - 14), rounding=ROUND_HALF_UP)
        other = len(general_text(float(rounded))) - len(general_text(v))
        if other:
            out["length change when rounding the shortest text to 15 digits"] = other
        return out
    if isinstance(v, str):
        astral = sum(1 for c in v if ord(c) > 0xFFFF)
        return {"characters beyond U+FFFF (emoji)": astral} if astral else {}
    return {}


class Tally:
    def __init__(self):
        self.words = self.no_spaces = self.with_spaces = 0
        self.kinds = {}  # kind -> [cells, words, no spaces, with spaces]
        self.features = {}
        self.shapes = [0, 0, 0]  # figures of shape text alone, which formulas do not see
        self.shape_features = {}
        self.notes = [0, 0, 0, 0]  # notes, and their figures, which the add-in does not count

    def add_note(self, text):
        self.notes = [a + b for a, b in zip(self.notes, (1,) + figures(text))]

    def add(self, kind, v, shape=False):
        w, c, s = figures(general_text(v))
        if shape:
            self.shapes = [a + b for a, b in zip(self.shapes, (w, c, s))]
        self.words += w
        self.no_spaces += c
        self.with_spaces += s
        k = self.kinds.setdefault(kind, [0, 0, 0, 0])
        for i, n in enumerate((1, w, c, s)):
            k[i] += n
        into = self.shape_features if shape else self.features
        for name, n in features(v).items():
            into[name] = into.get(name, 0) + n


def cell_value(rng, serial):
    k = rng.random()
    if k < 0.05:
        return "int", rng.randint(0, 99999)
    if k < 0.10:
        return "decimal", round(rng.uniform(0.01, 1000), 2)
    if k < 0.13:
        return "long number", rng.uniform(0.001, 100000)  # 15 significant digits in General
    if k < 0.16:
        return "boolean", rng.random() < 0.5
    if k < 0.162:
        return "spaces only", " " * rng.randint(1, 3)
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, 4))]
    words[-1] += str(serial)  # unique strings
    text = " ".join(words)
    if k < 0.20:
        return "leading/trailing spaces", " " * rng.randint(1, 2) + text + " " * rng.randint(0, 2)
    if k < 0.24:
        return "doubled spaces", text.replace(" ", "  ")
    if any(w.startswith("ok") for w in words):
        return "text with emoji", text
    return "text", text


def make_cells(cells, stem):
    rng = random.Random(SEED)
    widths = [10, 26, 8, 12, 10]
    names = ["Sheet1", "Sheet2", "Sheet3", "Sheet4", "Hidden"]
    per_sheet = cells // len(names)
    tally = Tally()
    sheets = []
    notes = {}
    serial = 0
    for s, (name, width) in enumerate(zip(names, widths)):
        n = per_sheet + (cells % len(names) if s == len(names) - 1 else 0)
        rows = []
        while n > 0:
            row = []
            for _ in range(min(width, n)):
                serial += 1
                kind, v = cell_value(rng, serial)
                tally.add(kind, v)
                row.append(v)
                if serial % NOTE_EVERY == 0:
                    # A note as Excel saves it: the author's line, then the text.
                    text = "Check the term %s before translating it" % WORDS[serial // NOTE_EVERY % len(WORDS)]
                    notes.setdefault(name, []).append(("%s%d" % (col_name(len(row)), len(rows) + 1), "Reviewer",
                                                       text))
                    tally.add_note("Reviewer:\n" + text)
            n -= len(row)
            rows.append(row)
        sheets.append((name, "hidden" if name == "Hidden" else "visible",
                       "A1:%s%d" % (col_name(width), len(rows)), rows, []))
    write(stem, sheets, tally, notes=notes, cells=cells)


def make_textboxes(boxes, stem):
    rng = random.Random(SEED + 1)
    tally = Tally()
    sheets = []
    serial = 0
    for name in ("Boxes1", "Boxes2"):
        rows, shapes = [], []
        for r in range(20):  # a few cells beside the boxes
            row = []
            for _ in range(5):
                serial += 1
                kind, v = cell_value(rng, serial)
                tally.add(kind, v)
                row.append(v)
            rows.append(row)
        for _ in range(boxes // 2 + (boxes % 2 if name == "Boxes2" else 0)):
            serial += 1
            paragraphs = []
            for _ in range(1 if rng.random() < 0.8 else 2):
                paragraphs.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 8))) + str(serial))
            # A text frame reports its paragraphs joined by line feeds.
            text = "\n".join(paragraphs)
            tally.add("text box" if len(paragraphs) == 1 else "text box, 2 paragraphs", text, shape=True)
            shapes.append(("textbox", text))
        sheets.append((name, "visible", "A1:E20", rows, shapes))
    write(stem, sheets, tally, textboxes=boxes)


PROBES = [
    ("TRUE", True),
    ("FALSE", False),
    ("whole number", 45306),
    ("decimal", 3.14159),
    ("two decimals", 123.45),
    ("two decimals, not exact in binary", 425.77),
    ("17 digits in the file, 15 in General", 1234.5678901234567),
    ("a tie in the shortest text, General rounds down", 19851.08056766895),
    ("a tie in the shortest text, General rounds up", 34750.93591020805),
    ("leading/trailing spaces", "  café naïve "),
    ("doubled spaces", "alpha  beta  gamma"),
    ("CJK", "東京 データ"),
    ("emoji", "ok🙂 data"),
    ("spaces only", "   "),
    ("plain text", "word count"),
]


def make_probe(sampled, stem):
    """One cell per kind of value, then `sampled` cells drawn as the big
    workbooks draw theirs, so each tool's reading of each kind shows."""
    tally = Tally()
    rng = random.Random(SEED + 2)
    probes = PROBES + [cell_value(rng, n) for n in range(1, sampled + 1)]
    for kind, v in probes:
        tally.add(kind, v)
    rows = [[v] for _, v in probes]
    sheets = [("Probe", "visible", None, rows, [])]
    refs = ["'Probe'!A%d" % r for r in range(1, len(rows) + 1)]
    write(stem, sheets, tally, refs=refs, text_column=True)
    with open(stem + ".json") as f:
        expected = json.load(f)
    expected["fixed"] = len(PROBES)
    expected["probes"] = [dict(zip(("kind", "cell", "words", "charactersNoSpaces", "charactersWithSpaces"),
                                   (kind, "A%d" % r) + figures(general_text(v))),
                               text=general_text(v), features=features(v))
                          for r, (kind, v) in enumerate(probes, 1)]
    with open(stem + ".json", "w") as f:
        json.dump(expected, f, indent=1, ensure_ascii=False)


def formulas(ref):
    nospace = 'SUBSTITUTE(%s," ","")' % ref
    return [
        "SUM(IF(LEN(TRIM(%s))=0,0,LEN(TRIM(%s))-LEN(%s)+1))" % (ref, ref, nospace),
        "SUM(LEN(%s))" % nospace,
        "SUM(LEN(%s))" % ref,
    ]


def write(stem, sheets, tally, refs=None, text_column=False, notes=None, **about):
    """refs: the areas the Counts sheet measures, one row each; every sheet's
    range by default. text_column adds the text each tool makes of a cell.
    notes: each sheet's cell notes, by its name."""
    if refs is None:
        refs = ["'%s'!%s" % (s[0], s[2]) for s in sheets]
    for with_formulas in (False, True):
        wb = FormulaWorkbook()
        if with_formulas:
            counts = wb.add_sheet("Counts")
            counts.rows = [(1, ["area", "words", "characters (no spaces)", "characters (with spaces)", "text"])]
            for r, ref in enumerate(refs, 2):
                text = [("array", '"["&%s&"]"' % ref)] if text_column else []
                counts.rows.append((r, [ref] + [("array", f) for f in formulas(ref)] + text))
        for name, state, _, rows, shapes in sheets:
            sheet = wb.add_sheet(name, state=state)
            sheet.rows = [(r, values) for r, values in enumerate(rows, 1)]
            sheet.shapes = shapes
            sheet.notes = (notes or {}).get(name, [])
        wb.save(stem + ("-formulas.xlsx" if with_formulas else ".xlsx"))
    expected = dict(about)
    expected.update({
        "words": tally.words,
        "charactersNoSpaces": tally.no_spaces,
        "charactersWithSpaces": tally.with_spaces,
        "sheetsVisible": sum(1 for s in sheets if s[1] == "visible"),
        "sheetsHidden": sum(1 for s in sheets if s[1] != "visible"),
        "areas": refs,
        "features": tally.features,  # of cells
        "shapes": dict(zip(("words", "charactersNoSpaces", "charactersWithSpaces"), tally.shapes),
                       features=tally.shape_features),
        "notes": dict(zip(("notes", "words", "charactersNoSpaces", "charactersWithSpaces"), tally.notes)),
        "kinds": {k: dict(zip(("cells", "words", "charactersNoSpaces", "charactersWithSpaces"), v))
                  for k, v in sorted(tally.kinds.items())},
    })
    with open(stem + ".json", "w") as f:
        json.dump(expected, f, indent=1, ensure_ascii=False)


def main():
    makers = {"cells": make_cells, "textboxes": make_textboxes, "probe": make_probe}
    if len(sys.argv) != 4 or sys.argv[1] not in makers:
        sys.exit(__doc__)
    makers[sys.argv[1]](int(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    main()
