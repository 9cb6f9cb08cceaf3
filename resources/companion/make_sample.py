#!/usr/bin/python3
"""Writes sample.xls beside this script: the small workbook that the add-in
opens while it registers the companion when no workbook is open."""
import os

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

WELCOME = [
    "Welcome to Lexitally.",
    "Lexitally counts the words and characters in your workbooks, the way a word processor does.",
    "Press Ctrl+Shift+G to count the words of the active sheet.",
    "The add-in's buttons count the active sheet, all sheets or the selected cells.",
]

NOTES = [
    ("Item", "Note"),
    ("Words", "A word is a run of characters between spaces."),
    ("Characters", "Counted with spaces and without them."),
    ("Sheets", "Visible and hidden sheets are counted apart."),
]


def build():
    book = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on")
    welcome = book.add_sheet("Welcome")
    welcome.col(0).width = 256 * 90
    for row, text in enumerate(WELCOME):
        welcome.write(row, 0, text, bold if row == 0 else xlwt.Style.default_style)
    notes = book.add_sheet("Notes")
    notes.col(0).width = 256 * 14
    notes.col(1).width = 256 * 50
    for row, (item, note) in enumerate(NOTES):
        style = bold if row == 0 else xlwt.Style.default_style
        notes.write(row, 0, item, style)
        notes.write(row, 1, note, style)
    return book


if __name__ == "__main__":
    build().save(os.path.join(HERE, "sample.xls"))
