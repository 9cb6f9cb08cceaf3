#!/usr/bin/python3
"""Writes "Lexitally 2.0.xla" beside this script: the companion workbook
add-in titled "Lexitally Utility", whose macro showStats (bound to
Ctrl+Shift+G by the add-in) asks the connected add-in for a count.

xlwt gives the BIFF8 records of the workbook; the records a VBA project needs
are added here, and the compound file, the summary information and the VBA
project storage are written by our own cfb and ovba modules.
"""
import os
import struct
import uuid

import xlwt

import cfb
import ovba

HERE = os.path.dirname(os.path.abspath(__file__))
FILE_NAME = "Lexitally 2.0.xla"
TITLE = "Lexitally Utility"
PROJECT_ID = "{6B1C7C52-8E0A-4F43-9D55-0C3A2E4B7A10}"
SHEET = "Lexitally"

SHOW_STATS = r'''
' Ctrl+Shift+G runs this (the add-in binds the key when it connects): it asks
' the connected Lexitally add-in to count the active sheet.
Option Explicit

Public Sub showStats()
    On Error GoTo notConnected
    Application.COMAddIns("Lexitally.Connect").Object.callWordCount
    Exit Sub
notConnected:
    MsgBox "Lexitally is not connected. Connect it under COM Add-ins and try again.", _
        vbInformation, "Lexitally Utility"
End Sub
'''

MODULES = [
    ovba.Module("ThisWorkbook", "", ovba.WORKBOOK_BASE),
    ovba.Module("Sheet1", "", ovba.WORKSHEET_BASE),
    ovba.Module("modLexitally", SHOW_STATS),
]

BOF, EOF, RRTABID, WINDOW1, BOUNDSHEET, EXTSST = 0x0809, 0x000A, 0x013D, 0x003D, 0x0085, 0x00FF
OBJPROJ, CODENAME = 0x00D3, 0x01BA
SUMMARY_FMTID = uuid.UUID("F29F85E0-4FF9-1068-AB91-08002B27B3D9")


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        yield rid, bytes(stream[pos + 4:pos + 4 + size])
        pos += 4 + size


def record(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


def unicode_string(text):
    """XLUnicodeString: 16-bit length, flags, characters (UTF-16 when any
    character needs it)."""
    if all(ord(c) < 256 for c in text):
        return struct.pack("<HB", len(text), 0) + text.encode("latin-1")
    return struct.pack("<HB", len(text), 1) + text.encode("utf-16-le")


def workbook_stream(biff, workbook_code_name, sheet_code_names):
    """Adds OBJPROJ and the workbook's CODENAME after RRTabId, each sheet's
    CODENAME before its EOF, hides the workbook window (an add-in shows
    none), and mends the stream offsets that the insertion moves."""
    globals_, sheets, current = [], [], None
    for rid, data in records(biff):
        target = globals_ if current is None else current
        if rid == BOF and globals_ and (current is None or current[-1][0] == EOF):
            current = []
            sheets.append(current)
            target = current
        target.append((rid, data))
    if len(sheets) != len(sheet_code_names):
        raise ValueError("expected %d sheets, found %d" % (len(sheet_code_names), len(sheets)))

    patched = []
    for rid, data in globals_:
        if rid == WINDOW1:
            flags, = struct.unpack_from("<H", data, 8)
            data = data[:8] + struct.pack("<H", flags | 0x0001) + data[10:]
        patched.append((rid, data))
        if rid == RRTABID:
            patched.append((OBJPROJ, b""))
            patched.append((CODENAME, unicode_string(workbook_code_name)))
    for sheet, code_name in zip(sheets, sheet_code_names):
        sheet.insert(len(sheet) - 1, (CODENAME, unicode_string(code_name)))

    def size(recs):
        return sum(4 + len(d) for _, d in recs)

    shift = size(patched) - size(globals_)
    offset = size(patched)
    sheet_offsets = []
    for sheet in sheets:
        sheet_offsets.append(offset)
        offset += size(sheet)
    out, sheet_index = bytearray(), 0
    for rid, data in patched:
        if rid == BOUNDSHEET:
            data = struct.pack("<I", sheet_offsets[sheet_index]) + data[4:]
            sheet_index += 1
        elif rid == EXTSST:
            fixed = bytearray(data)
            for at in range(2, len(fixed) - 7, 8):
                position, = struct.unpack_from("<I", fixed, at)
                struct.pack_into("<I", fixed, at, position + shift)
            data = bytes(fixed)
        out += record(rid, data)
    for sheet in sheets:
        out += b"".join(record(rid, data) for rid, data in sheet)
    # Excel's own files keep the workbook stream out of the mini stream.
    return bytes(out).ljust(cfb.MINI_CUTOFF, b"\0")


def summary_information(title):
    """A property set stream with the code page and the title."""
    encoded = title.encode("cp1252") + b"\0"
    length = len(encoded)
    encoded += b"\0" * (-length % 4)
    properties = [
        (1, struct.pack("<HHhH", 0x0002, 0, 1252, 0)),                    # CODEPAGE: VT_I2
        (2, struct.pack("<HHI", 0x001E, 0, length) + encoded),   # TITLE: VT_LPSTR
    ]
    table_size = 8 + 8 * len(properties)
    table, values, offset = b"", b"", table_size
    for pid, value in properties:
        table += struct.pack("<II", pid, offset)
        values += value
        offset += len(value)
    section = struct.pack("<II", table_size + len(values), len(properties)) + table + values
    header = struct.pack("<HHI16sI", 0xFFFE, 0, 0x00020006, bytes(16), 1)
    header += SUMMARY_FMTID.bytes_le + struct.pack("<I", 48)
    return header + section


def build():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet(SHEET)
    sheet.write(0, 0, TITLE)
    sheet.write(1, 0, "Holds the macro showStats, which Ctrl+Shift+G runs.")
    biff = workbook_stream(book.get_biff_data(), "ThisWorkbook", ["Sheet1"])
    streams = {
        ("Workbook",): biff,
        ("\x05SummaryInformation",): summary_information(TITLE),
    }
    for path, data in ovba.project_storage(PROJECT_ID, "VBAProject", MODULES).items():
        streams[("_VBA_PROJECT_CUR",) + path] = data
    return cfb.write(streams)


if __name__ == "__main__":
    with open(os.path.join(HERE, FILE_NAME), "wb") as out:
        out.write(build())
