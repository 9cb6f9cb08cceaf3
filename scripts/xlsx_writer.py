"""Writes .xlsx workbooks in Excel's own layout: shared strings, sheet state,
active tab, saved selections, and drawings with text boxes and AutoShapes.

Used to make the example workbooks and the benchmark's workbooks; it needs
nothing beyond Python's standard library and streams cells to the archive, so
large workbooks cost little memory.
"""
import zipfile
from xml.sax.saxutils import escape

NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
NS_XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"


def col_name(col):
    s = ""
    while col:
        col, rem = divmod(col - 1, 26)
        s = chr(65 + rem) + s
    return s


def _attr(text):
    return escape(text, {'"': "&quot;"})


class Sheet:
    def __init__(self, name, state="visible", selection=None, chart=False):
        self.name = name
        self.state = state
        self.selection = selection  # e.g. "B2:C3 E5"
        self.chart = chart
        self.rows = None  # iterable of (row_number, [values]) or list of lists
        self.shapes = []  # (kind, text): kind "textbox" or "autoshape"
        self.notes = []  # (ref, author, text): cell notes, without their drawing of boxes


class Workbook:
    def __init__(self):
        self.sheets = []
        self.active = 0
        self._strings = {}
        self._string_list = []

    def add_sheet(self, *args, **kwargs):
        s = Sheet(*args, **kwargs)
        self.sheets.append(s)
        return s

    def _sst(self, text):
        i = self._strings.get(text)
        if i is None:
            i = len(self._string_list)
            self._strings[text] = i
            self._string_list.append(text)
        return i

    def _cell(self, ref, v):
        if v is None:
            return ""
        if isinstance(v, bool):
            return '<c r="%s" t="b"><v>%d</v></c>' % (ref, 1 if v else 0)
        if isinstance(v, (int, float)):
            return '<c r="%s"><v>%r</v></c>' % (ref, v)
        if isinstance(v, tuple) and v[0] == "error":
            return '<c r="%s" t="e"><v>%s</v></c>' % (ref, escape(v[1]))
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, self._sst(v))

    def save(self, path):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            sheet_rels = []
            content = []
            drawings = 0
            for i, sheet in enumerate(self.sheets, 1):
                if sheet.chart:
                    sheet_rels.append(("chartsheet", "chartsheets/sheet%d.xml" % i))
                    z.writestr("xl/chartsheets/sheet%d.xml" % i,
                               '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                               '<chartsheet xmlns="%s" xmlns:r="%s"><sheetPr/><sheetViews>'
                               '<sheetView workbookViewId="0"/></sheetViews></chartsheet>' % (NS_MAIN, NS_R))
                    z.writestr("xl/chartsheets/_rels/sheet%d.xml.rels" % i,
                               '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                               '<Relationships xmlns="%s"/>' % NS_PKG_REL)
                    content.append(("/xl/chartsheets/sheet%d.xml" % i,
                                    "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml"))
                    continue
                sheet_rels.append(("worksheet", "worksheets/sheet%d.xml" % i))
                content.append(("/xl/worksheets/sheet%d.xml" % i,
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"))
                with z.open("xl/worksheets/sheet%d.xml" % i, "w", force_zip64=True) as f:
                    sel = ""
                    if sheet.selection:
                        first = sheet.selection.split()[0].split(":")[0]
                        sel = '<selection activeCell="%s" sqref="%s"/>' % (first, sheet.selection)
                    tab = ' tabSelected="1"' if i - 1 == self.active else ""
                    f.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                             '<worksheet xmlns="%s" xmlns:r="%s"><sheetViews><sheetView%s workbookViewId="0">%s'
                             '</sheetView></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>'
                             % (NS_MAIN, NS_R, tab, sel)).encode())
                    buf = []
                    for r, values in (sheet.rows or []):
                        cells = "".join(self._cell("%s%d" % (col_name(c), r), v)
                                        for c, v in enumerate(values, 1))
                        buf.append('<row r="%d">%s</row>' % (r, cells))
                        if len(buf) >= 1000:
                            f.write("".join(buf).encode())
                            buf = []
                    f.write("".join(buf).encode())
                    f.write(b"</sheetData>")
                    if sheet.shapes:
                        f.write(b'<drawing r:id="rId1"/>')
                    f.write(b"</worksheet>")
                rels = []
                if sheet.shapes:
                    drawings += 1
                    rels.append('<Relationship Id="rId1" Type="%sdrawing" Target="../drawings/drawing%d.xml"/>'
                                % (REL, drawings))
                    z.writestr("xl/drawings/drawing%d.xml" % drawings, self._drawing(sheet.shapes))
                    content.append(("/xl/drawings/drawing%d.xml" % drawings,
                                    "application/vnd.openxmlformats-officedocument.drawing+xml"))
                if sheet.notes:
                    rels.append('<Relationship Id="rId2" Type="%scomments" Target="../comments%d.xml"/>' % (REL, i))
                    z.writestr("xl/comments%d.xml" % i, self._comments(sheet.notes))
                    content.append(("/xl/comments%d.xml" % i,
                                    "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"))
                if rels:
                    z.writestr("xl/worksheets/_rels/sheet%d.xml.rels" % i,
                               '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                               '<Relationships xmlns="%s">%s</Relationships>' % (NS_PKG_REL, "".join(rels)))

            sheets_xml = "".join(
                '<sheet name="%s" sheetId="%d"%s r:id="rId%d"/>'
                % (_attr(s.name), i, "" if s.state == "visible" else ' state="%s"' % s.state, i)
                for i, s in enumerate(self.sheets, 1))
            z.writestr("xl/workbook.xml",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                       '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView activeTab="%d"/></bookViews>'
                       '<sheets>%s</sheets></workbook>' % (NS_MAIN, NS_R, self.active, sheets_xml))
            rels = "".join('<Relationship Id="rId%d" Type="%s%s" Target="%s"/>' % (i, REL, kind, target)
                           for i, (kind, target) in enumerate(sheet_rels, 1))
            n = len(sheet_rels)
            rels += '<Relationship Id="rId%d" Type="%ssharedStrings" Target="sharedStrings.xml"/>' % (n + 1, REL)
            z.writestr("xl/_rels/workbook.xml.rels",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                       '<Relationships xmlns="%s">%s</Relationships>' % (NS_PKG_REL, rels))
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                f.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                         '<sst xmlns="%s" count="%d" uniqueCount="%d">'
                         % (NS_MAIN, len(self._string_list), len(self._string_list))).encode())
                buf = []
                for s in self._string_list:
                    space = ' xml:space="preserve"' if s != s.strip() or "  " in s else ""
                    buf.append("<si><t%s>%s</t></si>" % (space, escape(s)))
                    if len(buf) >= 1000:
                        f.write("".join(buf).encode())
                        buf = []
                f.write("".join(buf).encode())
                f.write(b"</sst>")
            z.writestr("_rels/.rels",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                       '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%sofficeDocument" '
                       'Target="xl/workbook.xml"/></Relationships>' % (NS_PKG_REL, REL))
            overrides = "".join('<Override PartName="%s" ContentType="%s"/>' % c for c in content)
            z.writestr("[Content_Types].xml",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                       '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                       '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                       '<Default Extension="xml" ContentType="application/xml"/>'
                       '<Override PartName="/xl/workbook.xml" '
                       'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                       '<Override PartName="/xl/sharedStrings.xml" '
                       'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                       '%s</Types>' % overrides)

    @staticmethod
    def _comments(notes):
        """Notes as Excel saves them: the author's name in bold, then the text."""
        authors = sorted({author for _, author, _ in notes})
        out = []
        for ref, author, text in notes:
            out.append('<comment ref="%s" authorId="%d"><text><r><rPr><b/></rPr><t>%s:</t></r>'
                       '<r><t xml:space="preserve">\n%s</t></r></text></comment>'
                       % (ref, authors.index(author), escape(author), escape(text)))
        return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<comments xmlns="%s"><authors>%s</authors>'
                '<commentList>%s</commentList></comments>'
                % (NS_MAIN, "".join("<author>%s</author>" % escape(a) for a in authors), "".join(out)))

    @staticmethod
    def _drawing(shapes):
        out = []
        for n, (kind, text) in enumerate(shapes, 2):
            tx = ' txBox="1"' if kind == "textbox" else ""
            paras = "".join('<a:p><a:r><a:t>%s</a:t></a:r></a:p>' % escape(p) for p in text.split("\n"))
            geom = "rect" if kind == "textbox" else "roundRect"
            out.append(
                '<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>'
                '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
                '<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
                '<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="%d" name="Shape %d"/><xdr:cNvSpPr%s/>'
                '</xdr:nvSpPr><xdr:spPr><a:prstGeom prst="%s"><a:avLst/></a:prstGeom></xdr:spPr>'
                '<xdr:txBody><a:bodyPr/><a:lstStyle/>%s</xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>'
                % (5 + 3 * n, 7 + 3 * n, n, n, tx, geom, paras))
        return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<xdr:wsDr xmlns:xdr="%s" xmlns:a="%s">%s</xdr:wsDr>' % (NS_XDR, NS_A, "".join(out)))
