"""A compound file writer (version 3: 512-byte sectors), after the published
compound file format: header, FAT, directory, mini FAT and mini stream."""
import struct

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
FREESECT, ENDOFCHAIN, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF
STORAGE, STREAM, ROOT = 1, 2, 5
BLACK = 1


class _Entry:
    def __init__(self, name, kind, data=b""):
        if len(name) > 31:
            raise ValueError("entry name too long: %r" % name)
        self.name, self.kind, self.data = name, kind, data
        self.children = {}
        self.left = self.right = self.child = NOSTREAM
        self.start, self.size = 0, 0
        self.clsid = bytes(16)

    def key(self):
        # Siblings are ordered by name length first, then by upper-cased name.
        return (len(self.name), self.name.upper())


def _chain(fat, first, count):
    for index in range(count):
        fat[first + index] = first + index + 1 if index + 1 < count else ENDOFCHAIN


def _sectors(size, unit):
    return (size + unit - 1) // unit


def write(streams, root_clsid=bytes(16)):
    """streams: {path tuple: bytes}; storages on the way are made as needed."""
    root = _Entry("Root Entry", ROOT)
    root.clsid = root_clsid
    for path, data in streams.items():
        node = root
        for name in path[:-1]:
            node = node.children.setdefault(name.upper(), _Entry(name, STORAGE))
        node.children[path[-1].upper()] = _Entry(path[-1], STREAM, bytes(data))

    entries = []

    def number(entry):
        entry.id = len(entries)
        entries.append(entry)
        for child in entry.children.values():
            number(child)

    number(root)

    # Each storage's children form a binary search tree; all nodes black.
    def tree(items):
        if not items:
            return NOSTREAM
        middle = len(items) // 2
        node = items[middle]
        node.left = tree(items[:middle])
        node.right = tree(items[middle + 1:])
        return node.id

    for entry in entries:
        if entry.kind != STREAM:
            entry.child = tree(sorted(entry.children.values(), key=_Entry.key))

    big = [e for e in entries if e.kind == STREAM and len(e.data) >= MINI_CUTOFF]
    small = [e for e in entries if e.kind == STREAM and len(e.data) < MINI_CUTOFF]

    mini_stream, mini_fat = bytearray(), []
    for entry in small:
        entry.size = len(entry.data)
        if not entry.data:
            entry.start = ENDOFCHAIN
            continue
        count = _sectors(len(entry.data), MINI_SECTOR)
        entry.start = len(mini_fat)
        mini_fat += [0] * count
        _chain(mini_fat, entry.start, count)
        mini_stream += entry.data.ljust(count * MINI_SECTOR, b"\0")

    mini_fat_bytes = b"".join(struct.pack("<I", v) for v in mini_fat)
    directory_count = _sectors(len(entries) * 128, SECTOR)
    data_sectors = (sum(_sectors(len(e.data), SECTOR) for e in big)
                    + _sectors(len(mini_stream), SECTOR)
                    + _sectors(len(mini_fat_bytes), SECTOR) + directory_count)
    fat_count = 1
    while fat_count * (SECTOR // 4) < data_sectors + fat_count:
        fat_count += 1
    if fat_count > 109:
        raise ValueError("file too large for a header-only DIFAT")

    fat = [FREESECT] * (fat_count * (SECTOR // 4))
    body = bytearray()

    def place(data):
        if not data:
            return ENDOFCHAIN
        first = len(body) // SECTOR
        count = _sectors(len(data), SECTOR)
        _chain(fat, first, count)
        body.extend(bytes(data).ljust(count * SECTOR, b"\0"))
        return first

    for entry in big:
        entry.size = len(entry.data)
        entry.start = place(entry.data)
    root.start = place(mini_stream)
    root.size = len(mini_stream)
    mini_fat_start = place(mini_fat_bytes)
    directory = bytearray()
    for entry in entries:
        name = entry.name.encode("utf-16-le") + b"\0\0"
        directory += struct.pack("<64sHBBIII16sIQQIQ", name, len(name), entry.kind, BLACK,
                                 entry.left, entry.right, entry.child, entry.clsid, 0, 0, 0,
                                 entry.start if entry.kind != STORAGE else 0, entry.size)
    empty = struct.pack("<64sHBBIII16sIQQIQ", b"", 0, 0, 0, NOSTREAM, NOSTREAM, NOSTREAM,
                        bytes(16), 0, 0, 0, 0, 0)
    while len(directory) % SECTOR:
        directory += empty
    directory_start = place(directory)
    fat_start = len(body) // SECTOR
    for index in range(fat_count):
        fat[fat_start + index] = FATSECT
    body += b"".join(struct.pack("<I", v) for v in fat)

    difat = [fat_start + i for i in range(fat_count)] + [FREESECT] * (109 - fat_count)
    header = struct.pack("<8s16sHHHHH6sIIIIIIIII", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", bytes(16),
                         0x003E, 0x0003, 0xFFFE, 9, 6, bytes(6), 0, fat_count, directory_start, 0,
                         MINI_CUTOFF, mini_fat_start if mini_fat else ENDOFCHAIN,
                         _sectors(len(mini_fat_bytes), SECTOR), ENDOFCHAIN, 0)
    header += b"".join(struct.pack("<I", v) for v in difat)
    return header + bytes(body)
