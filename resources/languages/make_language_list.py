#!/usr/bin/env python3
"""Writes resources/LXT2.txt, the shipped language list, from LXT2.utf8.txt.

The add-in reads the list as a byte order mark and UTF-16 little-endian text
with CR LF between lines; the readable source beside this script holds the
same lines in UTF-8. Run it after every change of the source and commit both.
"""
import pathlib
import sys

FIELDS = 34
HERE = pathlib.Path(__file__).resolve().parent


def language_list(source: str) -> bytes:
    lines = source.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    codes = lines[0].split(";")
    if len(lines) != len(codes) + 1:
        raise ValueError(f"{len(codes)} codes offered, {len(lines) - 1} language lines")
    for number, (code, line) in enumerate(zip(codes, lines[1:]), start=2):
        fields = line.split(";")
        if len(fields) != FIELDS:
            raise ValueError(f"line {number}: {len(fields)} fields, not {FIELDS}")
        if fields[0] != code:
            raise ValueError(f"line {number}: code {fields[0]!r} where line 1 offers {code!r}")
        if any("\r" in field for field in fields):
            raise ValueError(f"line {number}: a carriage return inside a field")
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def main() -> int:
    source = (HERE / "LXT2.utf8.txt").read_text(encoding="utf-8")
    target = HERE.parent / "LXT2.txt"
    try:
        data = language_list(source)
    except ValueError as error:
        print(f"LXT2.utf8.txt: {error}", file=sys.stderr)
        return 1
    target.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
