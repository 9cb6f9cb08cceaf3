#!/usr/bin/python3
"""Counts a workbook with openpyxl (read-only) by the add-in's rules.

usage: openpyxl_count.py FILE [--cells]
Prints the figures as lexitally's --json does; --cells prints each non-empty
cell's figures instead. openpyxl leaves drawings out in read-only mode, so
the text of text boxes and AutoShapes is read from the drawing parts here.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

NS_A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def general_text(v):
    # Excel's General: 15 significant digits, no trailing zeros.
    if v is True:
        return "TRUE"
    if v is False:
        return "FALSE"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return "%.15G" % v
    if isinstance(v, str):
        # openpyxl gives an error cell its code as a string; errors count as empty.
        return "" if v in ERRORS else v
    return str(v)


ERRORS = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA", "#SPILL!",
          "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#BUSY!", "#UNKNOWN!", "#PYTHON!"}


def figures(text):
    units = len(text) if text.isascii() else len(text.encode("utf-16-le")) // 2
    spaces = text.count(" ")
    words = sum(1 for w in text.split(" ") if w)
    return words, units - spaces, units


def shape_texts(path):
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not re.fullmatch(r"xl/drawings/[^/]+\.xml", name):
                continue
            root = ET.fromstring(z.read(name))
            for body in root.iter():
                if not body.tag.endswith("}txBody"):
                    continue
                paragraphs = []
                for p in body.iter(NS_A + "p"):
                    parts = []
                    for e in p.iter():
                        if e.tag == NS_A + "t":
                            parts.append(e.text or "")
                        elif e.tag == NS_A + "br":
                            parts.append("\v")
                    paragraphs.append("".join(parts))
                # A text frame joins its paragraphs with line feeds.
                yield "\n".join(paragraphs)


def main():
    path = sys.argv[1]
    per_cell = "--cells" in sys.argv[2:]
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    words = no_spaces = with_spaces = 0
    cells = []
    for ws in wb.worksheets:
        if per_cell:
            for row in ws.iter_rows():
                for c in row:
                    if c.value is not None:
                        cells.append([ws.title, c.coordinate, *figures(general_text(c.value))])
            continue
        # Values only: openpyxl's quickest way through a sheet.
        for row in ws.iter_rows(values_only=True):
            for v in row:
                if v is None:
                    continue
                w, n, s = figures(general_text(v))
                words += w
                no_spaces += n
                with_spaces += s
    for text in shape_texts(path):
        w, n, s = figures(text)
        words += w
        no_spaces += n
        with_spaces += s
    if per_cell:
        print(json.dumps(cells))
        return
    sheets = wb.worksheets + wb.chartsheets
    hidden = sum(1 for s in sheets if s.sheet_state != "visible")
    print(json.dumps({"file": path, "words": words, "charactersNoSpaces": no_spaces,
                      "charactersWithSpaces": with_spaces, "sheetsVisible": len(sheets) - hidden,
                      "sheetsHidden": hidden}))


if __name__ == "__main__":
    main()
