"""Workbooks of the .xls format written byte by byte, for what LibreOffice never writes: BIFF5
with strings in a code page, records cut by CONTINUE records at chosen places, the mini stream,
extra allocation-list sectors, and compound files damaged on purpose.

compound_file(streams) gives the bytes of a compound file holding the named streams;
biff8_workbook(sheets) and biff5_workbook(sheets) give a workbook stream. A sheet is
(name, rows), (name, rows, hidden) or (name, rows, hidden, options), options holding
"hidden_columns" (0 is A) and "merged" ((first row, last row, first column, last column), ...);
a row is a list of cells; a cell is a str (a shared
string in BIFF8), an int or float (NUMBER), None (nothing), or a tuple (kind, value...):
("mulrk", [x, ...]) for cells from this column on,
("label", s), ("rstring", s), ("rk", x), ("rk100", x), ("bool", b), ("error", code),
("formula", x), ("formula_str", s), ("formula_bool", b), ("date", serial), ("blank",).
"""
import struct

SIGNATURE = bytes.fromhex("D0CF11E0A1B11AE1")
END_OF_CHAIN = 0xFFFFFFFE
FREE = 0xFFFFFFFF
FAT_SECTOR = 0xFFFFFFFD
DIFAT_SECTOR = 0xFFFFFFFC
NO_ENTRY = 0xFFFFFFFF


def _directory_entry(name, kind, start, size, left=NO_ENTRY, right=NO_ENTRY, child=NO_ENTRY):
    encoded = (name + "\0").encode("utf-16-le")
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
            + struct.pack("<III", left, right, child) + b"\0" * 16 + b"\0" * 4 + b"\0" * 16
            + struct.pack("<IQ", start, size))


def _tree(indices, entries, names):
    """Builds a balanced tree of siblings over `indices` (sorted as the format sorts names)."""
    if not indices:
        return NO_ENTRY
    middle = len(indices) // 2
    index = indices[middle]
    entries[index]["left"] = _tree(indices[:middle], entries, names)
    entries[index]["right"] = _tree(indices[middle + 1:], entries, names)
    return index


def compound_file(streams, mini_cutoff=4096, fat_padding=0, scatter=False):
    """The bytes of a version-3 compound file (512-byte sectors) with `streams`, a list of
    (name, bytes) in the root storage. Streams below `mini_cutoff` go to the mini stream.
    `fat_padding` adds free sectors to the file, to make the allocation table longer (so that
    it needs more than the header's 109 list entries). With `scatter` the sectors of the large
    streams lie in the file in the reverse of their order in the stream."""
    sector = 512
    sectors = []  # the file's sectors' bytes, in order
    fat = []

    def add_chain(data, backwards=False):
        if not data:
            return END_OF_CHAIN
        first = len(sectors)
        count = (len(data) + sector - 1) // sector
        order = list(range(count))[::-1] if backwards else list(range(count))
        # order[k]: the stream's piece that sector first + k holds
        where = {piece: first + k for k, piece in enumerate(order)}
        for k, piece in enumerate(order):
            sectors.append(data[piece * sector:(piece + 1) * sector].ljust(sector, b"\0"))
            fat.append(where[piece + 1] if piece + 1 < count else END_OF_CHAIN)
        return where[0]

    mini = bytearray()
    mini_fat = []
    entries = [{"name": "Root Entry", "kind": 5, "start": END_OF_CHAIN, "size": 0}]
    big = []
    for name, data in streams:
        entry = {"name": name, "kind": 2, "start": END_OF_CHAIN, "size": len(data)}
        entries.append(entry)
        if 0 < len(data) < mini_cutoff:
            entry["start"] = len(mini) // 64
            count = (len(data) + 63) // 64
            for i in range(count):
                mini_fat.append(entry["start"] + i + 1 if i + 1 < count else END_OF_CHAIN)
            mini += data.ljust(count * 64, b"\0")
        elif data:
            big.append((entry, data))
    for entry, data in big:
        entry["start"] = add_chain(data, scatter)
    entries[0]["start"] = add_chain(bytes(mini)) if mini else END_OF_CHAIN
    entries[0]["size"] = len(mini)
    mini_fat_bytes = b"".join(struct.pack("<I", x) for x in mini_fat)
    mini_fat_start = add_chain(mini_fat_bytes) if mini_fat else END_OF_CHAIN
    children = sorted(range(1, len(entries)),
                      key=lambda i: (len(entries[i]["name"]), entries[i]["name"].upper()))
    for entry in entries:
        entry.setdefault("left", NO_ENTRY)
        entry.setdefault("right", NO_ENTRY)
    entries[0]["child"] = _tree(children, entries, None)
    directory = b"".join(
        _directory_entry(e["name"], e["kind"], e["start"], e["size"], e["left"], e["right"],
                         e.get("child", NO_ENTRY)) for e in entries)
    directory = directory.ljust((len(directory) + sector - 1) // sector * sector, b"\0")
    directory_start = add_chain(directory)
    for _ in range(fat_padding):
        sectors.append(b"\0" * sector)
        fat.append(FREE)
    # The allocation table covers itself and the list sectors that name it.
    per_fat = sector // 4
    per_difat = per_fat - 1
    fat_count = difat_count = 0
    while True:
        total = len(sectors) + fat_count + difat_count
        need_fat = (total + per_fat - 1) // per_fat
        need_difat = max(0, (need_fat - 109 + per_difat - 1) // per_difat)
        if (need_fat, need_difat) == (fat_count, difat_count):
            break
        fat_count, difat_count = need_fat, need_difat
    fat_first = len(sectors)
    fat += [FAT_SECTOR] * fat_count
    difat_first = len(fat)
    fat += [DIFAT_SECTOR] * difat_count
    fat += [FREE] * (fat_count * per_fat - len(fat))
    for i in range(fat_count):
        sectors.append(b"".join(struct.pack("<I", x) for x in fat[i * per_fat:(i + 1) * per_fat]))
    fat_sectors = list(range(fat_first, fat_first + fat_count))
    rest = fat_sectors[109:]
    for i in range(difat_count):
        chunk = rest[i * per_difat:(i + 1) * per_difat]
        chunk += [FREE] * (per_difat - len(chunk))
        following = difat_first + i + 1 if i + 1 < difat_count else END_OF_CHAIN
        sectors.append(b"".join(struct.pack("<I", x) for x in chunk + [following]))
    header_list = fat_sectors[:109] + [FREE] * (109 - min(109, fat_count))
    header = (SIGNATURE + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, fat_count, directory_start, 0,
                                        mini_cutoff, mini_fat_start, len(mini_fat_bytes) // sector
                                        + (1 if len(mini_fat_bytes) % sector else 0),
                                        difat_first if difat_count else END_OF_CHAIN,
                                        difat_count)
              + b"".join(struct.pack("<I", x) for x in header_list))
    return header + b"".join(sectors)


def fat_offset(data, index):
    """Where entry `index` of the allocation table is in the file's bytes (header list only)."""
    first_fat = struct.unpack_from("<I", data, 0x4C)[0]
    return 512 + first_fat * 512 + 4 * index


def stream_start(data, name):
    """The first sector of the named stream, found by a scan of the directory entries."""
    encoded = (name + "\0").encode("utf-16-le").ljust(64, b"\0")
    at = data.find(encoded)
    return struct.unpack_from("<I", data, at + 0x74)[0], at


# --- BIFF records -------------------------------------------------------------------------

def record(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def _biff8_characters(text):
    try:
        return 0, text.encode("latin-1")
    except UnicodeEncodeError:
        return 1, text.encode("utf-16-le")


def biff8_string(text, count_format="<H"):
    flag, chars = _biff8_characters(text)
    return struct.pack(count_format, len(text)) + bytes([flag]) + chars


def shared_strings(strings, limit=8224, rich=False):
    """The SST record and its CONTINUE records; a string is never started without room for
    its header and one character, as the format asks."""
    out = []
    for text in strings:
        flag, chars = _biff8_characters(text)
        width = 2 if flag else 1
        header = struct.pack("<HB", len(text), flag | (0x08 if rich else 0))
        if rich:
            header += struct.pack("<H", 1)
        out.append((header, flag, chars, width))
    body = []
    for header, flag, chars, width in out:
        body.append(header)
        body.append(("chars", flag, chars, width))
        if rich:
            body.append(struct.pack("<HH", 0, 0))
    # Keep each header and its first character together.
    records = []
    current = bytearray(struct.pack("<II", len(strings), len(strings)))

    def close():
        nonlocal current
        records.append(record(0x00FC if not records else 0x003C, bytes(current)))
        current = bytearray()

    i = 0
    while i < len(body):
        part = body[i]
        if isinstance(part, tuple):
            _, flag, chars, width = part
            while chars:
                room = (limit - len(current)) // width * width
                if room == 0:
                    close()
                    current.append(flag)
                    continue
                current += chars[:room]
                chars = chars[room:]
        else:
            data = part
            # A header stays with its first character, and formatting runs stay whole, as
            # LibreOffice reads them (it loses the strings after runs cut by a record's end).
            if i + 1 < len(body) and isinstance(body[i + 1], tuple) and len(current) + len(data) + 2 > limit:
                close()
            elif i > 0 and isinstance(body[i - 1], tuple) and len(current) + len(data) > limit:
                close()
            while data:
                room = limit - len(current)
                if room == 0:
                    close()
                    continue
                current += data[:room]
                data = data[room:]
        i += 1
    close()
    return b"".join(records)


def _rk(value, times_100=False):
    scaled = value * 100 if times_100 else value
    if float(scaled).is_integer() and -(1 << 29) <= scaled < (1 << 29):
        return (int(scaled) << 2 | 2 | (1 if times_100 else 0)) & 0xFFFFFFFF
    bits = struct.unpack("<Q", struct.pack("<d", scaled))[0]
    if bits & 0xFFFFFFFF:
        raise ValueError(f"{value} has no RK form")
    return (bits >> 32) | (1 if times_100 else 0)


def _cell_records(row, column, cell, biff8, sst_index, xf_number, xf_date, code_page):
    head = struct.pack("<HH", row, column)
    if cell is None:
        return b""
    if isinstance(cell, str):
        if biff8:
            return record(0x00FD, head + struct.pack("<HI", xf_number, sst_index[cell]))
        cell = ("label", cell)
    if isinstance(cell, (int, float)) and not isinstance(cell, bool):
        return record(0x0203, head + struct.pack("<Hd", xf_number, cell))
    kind = cell[0]

    def text_body(text):
        if biff8:
            return biff8_string(text)
        encoded = text.encode(code_page)
        return struct.pack("<H", len(encoded)) + encoded

    if kind == "label":
        return record(0x0204, head + struct.pack("<H", xf_number) + text_body(cell[1]))
    if kind == "rstring":
        runs = struct.pack("<H", 1) + struct.pack("<HH", 0, 0) if biff8 else b"\x01\x00\x00"
        return record(0x00D6, head + struct.pack("<H", xf_number) + text_body(cell[1]) + runs)
    if kind == "mulrk":
        cells = b"".join(struct.pack("<HI", xf_number, _rk(value)) for value in cell[1])
        return record(0x00BD, head + cells + struct.pack("<H", column + len(cell[1]) - 1))
    if kind in ("rk", "rk100"):
        return record(0x027E, head + struct.pack("<HI", xf_number, _rk(cell[1], kind == "rk100")))
    if kind == "date":
        return record(0x0203, head + struct.pack("<Hd", xf_date, cell[1]))
    if kind == "bool":
        return record(0x0205, head + struct.pack("<HBB", xf_number, 1 if cell[1] else 0, 0))
    if kind == "error":
        return record(0x0205, head + struct.pack("<HBB", xf_number, cell[1], 1))
    if kind == "blank":
        return record(0x0201, head + struct.pack("<H", xf_number))
    # Each formula is the constant it caches, so that a program that computes it again agrees.
    def formula_tail(tokens):
        return struct.pack("<HIH", 0, 0, len(tokens)) + tokens

    if kind == "formula":
        return record(0x0006, head + struct.pack("<Hd", xf_number, cell[1])
                      + formula_tail(b"\x1f" + struct.pack("<d", cell[1])))
    if kind == "formula_bool":
        result = struct.pack("<BBBBBBH", 1, 0, 1 if cell[1] else 0, 0, 0, 0, 0xFFFF)
        return record(0x0006, head + struct.pack("<H", xf_number) + result
                      + formula_tail(bytes([0x1D, 1 if cell[1] else 0])))
    if kind == "formula_str":
        result = struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF)
        if biff8:
            constant = biff8_string(cell[1], "<B")
        else:
            encoded = cell[1].encode(code_page)
            constant = bytes([len(encoded)]) + encoded
        return (record(0x0006, head + struct.pack("<H", xf_number) + result
                       + formula_tail(b"\x17" + constant))
                + record(0x0207, text_body(cell[1])))
    raise ValueError(kind)


def _globals(sheets, biff8, sst, code_page, date_1904, extra):
    version = 0x0600 if biff8 else 0x0500
    out = [record(0x0809, struct.pack("<HHHH", version, 0x0005, 0x0DBB, 0x07CC)
                  + (struct.pack("<II", 0, 0x0006) if biff8 else b""))]
    out += extra
    out.append(record(0x0042, struct.pack("<H", 1200 if biff8 else {"cp1251": 1251, "cp1252": 1252}[code_page])))
    out.append(record(0x0022, struct.pack("<H", 1 if date_1904 else 0)))
    for _ in range(5):
        name = "Arial"
        font = struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0)
        out.append(record(0x0031, font + (biff8_string(name, "<B") if biff8 else
                                         bytes([len(name)]) + name.encode())))
    date_code = "DD.MM.YYYY"
    out.append(record(0x041E, struct.pack("<H", 164) + (biff8_string(date_code) if biff8 else
                                                      bytes([len(date_code)]) + date_code.encode())))
    xf = struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0, 0, 0x20C0) if biff8 else \
        struct.pack("<HHHBBIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0).ljust(16, b"\0")
    cell_xf = bytearray(xf)
    struct.pack_into("<H", cell_xf, 4, 0x0001)
    date_xf = bytearray(cell_xf)
    struct.pack_into("<H", date_xf, 2, 164)
    out += [record(0x00E0, xf)] * 15 + [record(0x00E0, bytes(cell_xf)), record(0x00E0, bytes(date_xf))]
    boundsheets_at = sum(len(r) for r in out)
    for name, *_ in sheets:
        encoded = biff8_string(name, "<B") if biff8 else bytes([len(name.encode(code_page))]) + name.encode(code_page)
        out.append(record(0x0085, struct.pack("<IBB", 0, 0, 0) + encoded))
    if biff8:
        out.append(sst)
    out.append(record(0x000A))
    return out, boundsheets_at


def _workbook(sheets, biff8, code_page="cp1251", date_1904=False, sst_limit=8224, extra=(),
              rich=False):
    sst_index = {}
    for sheet in sheets:
        for row in sheet[1]:
            for cell in row:
                if isinstance(cell, str) and cell not in sst_index:
                    sst_index[cell] = len(sst_index)
    strings = list(sst_index)
    sst = shared_strings(strings, sst_limit, rich) if biff8 else b""
    head, boundsheets_at = _globals(sheets, biff8, sst, code_page, date_1904, list(extra))
    globals_bytes = bytearray(b"".join(head))
    bodies = []
    for name, rows, *rest in sheets:
        version = 0x0600 if biff8 else 0x0500
        body = [record(0x0809, struct.pack("<HHHH", version, 0x0010, 0x0DBB, 0x07CC)
                       + (struct.pack("<II", 0, 0x0006) if biff8 else b""))]
        options = rest[1] if len(rest) > 1 else {}
        for column in options.get("hidden_columns", ()):
            body.append(record(0x007D, struct.pack("<HHHHHH", column, column, 0x0900, 15, 0x0001, 0)))
        width = max((len(row) for row in rows), default=0)
        body.append(record(0x0200, struct.pack("<IIHHH", 0, len(rows), 0, width, 0) if biff8
                           else struct.pack("<HHHHH", 0, len(rows), 0, width, 0)))
        for r, row in enumerate(rows):
            for c, cell in enumerate(row):
                body.append(_cell_records(r, c, cell, biff8, sst_index, 15, 16, code_page))
        merged = options.get("merged", ())
        if merged:
            body.append(record(0x00E5, struct.pack("<H", len(merged)) + b"".join(
                struct.pack("<HHHH", *area) for area in merged)))
        body.append(record(0x000A))
        bodies.append((b"".join(body), bool(rest and rest[0])))
    offset = len(globals_bytes)
    at = boundsheets_at
    for body, hidden in bodies:
        struct.pack_into("<IB", globals_bytes, at + 4, offset, 1 if hidden else 0)
        at += 4 + struct.unpack_from("<H", globals_bytes, at + 2)[0]
        offset += len(body)
    return bytes(globals_bytes) + b"".join(body for body, _ in bodies)


def biff8_workbook(sheets, **options):
    return _workbook(sheets, True, **options)


def biff5_workbook(sheets, code_page="cp1251", **options):
    return _workbook(sheets, False, code_page=code_page, **options)


def filepass_record():
    """An RC4 encryption header, as a workbook saved with a password begins its globals."""
    return record(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\x11" * 48)
