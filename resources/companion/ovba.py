"""The VBA project of a workbook, written from its source text.

Streams follow the published VBA file format: the dir stream and the module
sources compressed by its compression algorithm, _VBA_PROJECT without a
compiled cache (so the host compiles the source when it opens the file), and
the PROJECT and PROJECTwm streams.
"""
import struct

CHUNK = 4096
CODEPAGE = 1252
LCID = 0x0409

# Workbook and Worksheet classes of the host's type library: the base of the
# document modules.
WORKBOOK_BASE = "0{00020819-0000-0000-C000-000000000046}"
WORKSHEET_BASE = "0{00020820-0000-0000-C000-000000000046}"
# The VB editor's host extender, as every project lists it.
VBE_EXTENDER = "{3832D640-CF90-11CF-8E43-00A0C911005A}"
STDOLE_LIBID = ("*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#"
                "C:\\Windows\\System32\\stdole2.tlb#OLE Automation")


def _copy_token_help(current, chunk_start):
    difference = current - chunk_start
    bit_count = max((difference - 1).bit_length(), 4)
    length_mask = 0xFFFF >> bit_count
    return bit_count, length_mask, length_mask + 3


def _compress_chunk(data, start):
    end = min(start + CHUNK, len(data))
    out = bytearray()
    current = start
    while current < end:
        flag_at = len(out)
        out.append(0)
        for index in range(8):
            if current >= end:
                break
            best_length, best_candidate = 0, 0
            for candidate in range(current - 1, start - 1, -1):
                length = 0
                while current + length < end and data[current + length] == data[candidate + length]:
                    length += 1
                if length > best_length:
                    best_length, best_candidate = length, candidate
            if best_length >= 3:
                bit_count, _, maximum = _copy_token_help(current, start)
                length = min(best_length, maximum)
                offset = current - best_candidate
                out += struct.pack("<H", ((offset - 1) << (16 - bit_count)) | (length - 3))
                out[flag_at] |= 1 << index
                current += length
            else:
                out.append(data[current])
                current += 1
    if len(out) > CHUNK:
        # Does not shrink: a raw chunk holds exactly 4096 bytes.
        raw = bytes(data[start:end]).ljust(CHUNK, b"\0")
        return struct.pack("<H", (CHUNK - 1) | 0x3000) + raw
    return struct.pack("<H", (len(out) + 2 - 3) | 0x3000 | 0x8000) + out


def compress(data):
    data = bytes(data)
    out = bytearray(b"\x01")
    for start in range(0, len(data), CHUNK):
        out += _compress_chunk(data, start)
    return bytes(out)


def decompress(container):
    if not container or container[0] != 1:
        raise ValueError("not a compressed container")
    out = bytearray()
    pos = 1
    while pos < len(container):
        header, = struct.unpack_from("<H", container, pos)
        size = (header & 0x0FFF) + 3
        if (header >> 12) & 7 != 3:
            raise ValueError("bad chunk signature at %d" % pos)
        chunk_end = min(pos + size, len(container))
        pos += 2
        chunk_start = len(out)
        if not header & 0x8000:
            out += container[pos:pos + CHUNK]
            pos += CHUNK
            continue
        while pos < chunk_end:
            flags = container[pos]
            pos += 1
            for index in range(8):
                if pos >= chunk_end:
                    break
                if flags & (1 << index):
                    token, = struct.unpack_from("<H", container, pos)
                    pos += 2
                    bit_count, length_mask, _ = _copy_token_help(len(out), chunk_start)
                    length = (token & length_mask) + 3
                    offset = (token >> (16 - bit_count)) + 1
                    if offset > len(out) - chunk_start:
                        raise ValueError("copy token reaches before its chunk")
                    for _ in range(length):
                        out.append(out[-offset])
                else:
                    out.append(container[pos])
                    pos += 1
    return bytes(out)


def encrypt(project_id, data, seed=0x0A):
    """Data encryption of the PROJECT stream's CMG, DPB and GC values, as hex.

    The seed and the ignored bytes are free; fixed ones keep the file
    reproducible.
    """
    version = 2
    proj_key = sum(project_id.encode("ascii")) & 0xFF
    out = bytearray([seed, seed ^ version, seed ^ proj_key])
    unencrypted1, encrypted1, encrypted2 = proj_key, seed ^ proj_key, seed ^ version
    ignored = bytes((seed & 6) // 2)
    for byte in ignored + struct.pack("<I", len(data)) + bytes(data):
        enc = byte ^ ((encrypted2 + unencrypted1) & 0xFF)
        out.append(enc)
        encrypted2, encrypted1, unencrypted1 = encrypted1, enc, byte
    return out.hex().upper()


def decrypt(text):
    raw = bytes.fromhex(text)
    seed, version_enc, proj_key_enc = raw[0], raw[1], raw[2]
    if seed ^ version_enc != 2:
        raise ValueError("unknown encryption version")
    unencrypted1, encrypted1, encrypted2 = seed ^ proj_key_enc, proj_key_enc, version_enc
    plain = bytearray()
    for enc in raw[3:]:
        byte = enc ^ ((encrypted2 + unencrypted1) & 0xFF)
        plain.append(byte)
        encrypted2, encrypted1, unencrypted1 = encrypted1, enc, byte
    ignored = (seed & 6) // 2
    length, = struct.unpack_from("<I", plain, ignored)
    return bytes(plain[ignored + 4:ignored + 4 + length])


class Module:
    """A module of the project: its name, whether it is a document module
    (ThisWorkbook, a sheet) and its source text without the VB_Name line."""

    def __init__(self, name, source, document_base=None):
        self.name = name
        self.document_base = document_base
        self.source = source

    def text(self):
        lines = ['Attribute VB_Name = "%s"' % self.name]
        if self.document_base:
            lines += ['Attribute VB_Base = "%s"' % self.document_base,
                      "Attribute VB_GlobalNameSpace = False",
                      "Attribute VB_Creatable = False",
                      "Attribute VB_PredeclaredId = True",
                      "Attribute VB_Exposed = True",
                      "Attribute VB_TemplateDerived = False",
                      "Attribute VB_Customizable = True"]
        body = self.source.replace("\r\n", "\n").strip("\n")
        if body:
            lines += body.split("\n")
        return ("\r\n".join(lines) + "\r\n").encode("cp%d" % CODEPAGE)


def _record(record_id, payload):
    return struct.pack("<HI", record_id, len(payload)) + payload


def _mbcs(text):
    return text.encode("cp%d" % CODEPAGE)


def _dual(record_id, reserved, text):
    """A record with an MBCS text followed by the same text in UTF-16."""
    return _record(record_id, _mbcs(text)) + _record(reserved, text.encode("utf-16-le"))


def dir_stream(project_name, modules):
    out = bytearray()
    out += _record(0x0001, struct.pack("<I", 1))             # SYSKIND: 32-bit Windows
    out += _record(0x0002, struct.pack("<I", LCID))          # LCID
    out += _record(0x0014, struct.pack("<I", LCID))          # LCIDINVOKE
    out += _record(0x0003, struct.pack("<H", CODEPAGE))      # CODEPAGE
    out += _record(0x0004, _mbcs(project_name))              # NAME
    out += _dual(0x0005, 0x0040, "")                         # DOCSTRING
    out += _dual(0x0006, 0x003D, "")                         # HELPFILEPATH
    out += _record(0x0007, struct.pack("<I", 0))             # HELPCONTEXT
    out += _record(0x0008, struct.pack("<I", 0))             # LIBFLAGS
    # VERSION: its size field is a fixed 4 although 6 bytes follow.
    out += struct.pack("<HIIH", 0x0009, 4, 1, 0)
    out += _dual(0x000C, 0x003C, "")                         # CONSTANTS
    out += _dual(0x0016, 0x003E, "stdole")                   # REFERENCENAME
    libid = _mbcs(STDOLE_LIBID)
    out += _record(0x000D, struct.pack("<I", len(libid)) + libid + struct.pack("<IH", 0, 0))
    out += _record(0x000F, struct.pack("<H", len(modules)))  # MODULES
    out += _record(0x0013, struct.pack("<H", 0xFFFF))        # PROJECTCOOKIE
    for module in modules:
        out += _record(0x0019, _mbcs(module.name))           # MODULENAME
        out += _record(0x0047, module.name.encode("utf-16-le"))
        out += _dual(0x001A, 0x0032, module.name)            # MODULESTREAMNAME
        out += _dual(0x001C, 0x0048, "")                     # MODULEDOCSTRING
        out += _record(0x0031, struct.pack("<I", 0))         # MODULEOFFSET: no cache
        out += _record(0x001E, struct.pack("<I", 0))         # MODULEHELPCONTEXT
        out += _record(0x002C, struct.pack("<H", 0xFFFF))    # MODULECOOKIE
        out += _record(0x0022 if module.document_base else 0x0021, b"")
        out += _record(0x002B, b"")                          # module terminator
    out += _record(0x0010, b"")                              # dir terminator
    return bytes(out)


def project_stream(project_id, project_name, modules):
    lines = ['ID="%s"' % project_id]
    for module in modules:
        if module.document_base:
            lines.append("Document=%s/&H00000000" % module.name)
        else:
            lines.append("Module=%s" % module.name)
    lines += ['Name="%s"' % project_name,
              'HelpContextID="0"',
              'VersionCompatible32="393222000"',
              'CMG="%s"' % encrypt(project_id, struct.pack("<I", 0)),
              'DPB="%s"' % encrypt(project_id, b"\0"),
              'GC="%s"' % encrypt(project_id, b"\xff"),
              "",
              "[Host Extender Info]",
              "&H00000001=%s;VBE;&H00000000" % VBE_EXTENDER,
              ""]
    return _mbcs("\r\n".join(lines))


def project_wm_stream(modules):
    out = bytearray()
    for module in modules:
        out += _mbcs(module.name) + b"\0" + module.name.encode("utf-16-le") + b"\0\0"
    return bytes(out + b"\0\0")


def project_storage(project_id, project_name, modules):
    """The streams of a project storage, by path below it."""
    streams = {
        ("PROJECT",): project_stream(project_id, project_name, modules),
        ("PROJECTwm",): project_wm_stream(modules),
        # Version-independent form: 0xFFFF as version and no performance
        # cache, so the source is compiled on load.
        ("VBA", "_VBA_PROJECT"): struct.pack("<HHBH", 0x61CC, 0xFFFF, 0, 0),
        ("VBA", "dir"): compress(dir_stream(project_name, modules)),
    }
    for module in modules:
        streams[("VBA", module.name)] = compress(module.text())
    return streams
