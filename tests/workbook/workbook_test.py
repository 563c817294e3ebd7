#!/usr/bin/env python3
"""Workbooks read as price lists, each case in fresh folders of its own.

    workbook_test.py CASE TOOL PROBE [SOFFICE]

  zip_reader             ZIP files made by Python's zipfile (stored, deflated, data descriptors,
                         ZIP64, UTF-8 names), read by the tool's reader: the same entries and bytes;
                         damaged copies refused
  xml_reader             XML documents read by the tool's reader and by Python's expat: the same
                         events; declarations and deep nesting refused
  handmade_workbooks     .xlsx and .ods files made here for what LibreOffice never writes: their
                         text, and -o and --check on them
  refused_workbooks      workbooks that cannot be read: each its message, exit code 1, no file
  libreoffice_workbooks  .xlsx and .ods that LibreOffice saves from small flat sources: their text
                         is the README's CSV export byte for byte, and -o gives the count file of
                         that CSV, in Windows-1251 and in UTF-8
  libreoffice_dates      the same for dates and times, against an export in a Russian locale
  memory_exhaustion      the probe's text of .xlsx, .ods and .xls files with each allocation after the
                         opening failed in turn, and with every one failed: memory running out ends as
                         "no memory" at the probe, never as a reader's status or a crash (needs the
                         fault library in WORKBOOK_FAULT_SHIM)

PROBE is workbook_probe (see its header) built beside the tool.
"""

import io
import os
import pathlib
import random
import shlex
import subprocess
import sys
import tempfile
import xml.parsers.expat
import zipfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "spreadsheet"))
import xls_fixtures  # noqa: E402
from spreadsheet_test import Check, cp866  # noqa: E402

ENVIRONMENT = {name: value for name, value in os.environ.items()
               if not name.startswith("LC_") and name not in (
                   "LANG", "LANGUAGE", "PRICETRACK_CHARSET", "PRICETRACK_NAMES")}

# The README's command for a CSV export, its character set (34) replaced where asked.
EXPORT_FILTER = "Text - txt - csv (StarCalc):59,34,{charset},1,,0,false,true,false"


class Setting:
    def __init__(self, tool, probe, soffice, scratch):
        self.tool, self.probe, self.soffice, self.scratch = tool, probe, soffice, scratch
        self.folders = 0

    def folder(self, files=None):
        self.folders += 1
        folder = self.scratch / f"case{self.folders}"
        folder.mkdir()
        for name, data in (files or {}).items():
            (folder / name).write_bytes(data)
        return folder

    def run(self, folder, *args, names=None):
        environment = dict(ENVIRONMENT)
        if names:
            environment["PRICETRACK_NAMES"] = names
        done = subprocess.run([self.tool, *args], cwd=folder, stdin=subprocess.DEVNULL, env=environment,
                              capture_output=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    def probe_run(self, *args):
        done = subprocess.run([self.probe, *map(str, args)], capture_output=True, timeout=120)
        return done.returncode, done.stdout, done.stderr


def files_in(folder):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir()) if path.is_file()}


# ---------------------------------------------------------------------------------------------
# The ZIP reader.

class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in, so that it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.data += data
        return len(data)


def zip_variants():
    rng = random.Random(5)
    texts = {
        "xl/worksheets/sheet1.xml": ("<row>" * 3 + "Ячейка; \"цитата\"" * 200).encode(),
        "Прайс/данные.xml": "UTF-8 имя".encode(),
        "empty": b"",
        "random.bin": bytes(rng.randrange(256) for _ in range(70000)),
        "zeros": b"\0" * 300000,
    }
    variants = {}
    for method_name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", method) as archive:
            archive.comment = b"a comment after the directory"
            for name, data in texts.items():
                archive.writestr(name, data)
        variants[f"{method_name}.zip"] = buffer.getvalue()
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in texts.items():
            with archive.open(name, "w") as entry:
                entry.write(data)
    variants["descriptors.zip"] = bytes(stream.data)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in texts.items():
            with archive.open(name, "w", force_zip64=True) as entry:
                entry.write(data)
    variants["zip64.zip"] = buffer.getvalue()
    return variants, texts


def zip_reader(check, setting):
    variants, texts = zip_variants()
    folder = setting.folder(variants)
    for name, data in variants.items():
        path = folder / name
        with zipfile.ZipFile(path) as archive:
            listing = "".join(f"{info.file_size} {info.filename}\n" for info in archive.infolist())
        check.equal(f"{name}: entries", setting.probe_run("entries", path)[1].decode(), listing)
        for entry, content in texts.items():
            check.equal(f"{name}: {entry}", setting.probe_run("entry", path, entry)[:2], (0, content))
    # Damaged copies: cut short, a changed byte inside a packed entry, a changed checksum.
    deflated = variants["deflated.zip"]
    offset = deflated.index(b"random.bin") + 200
    damaged = {
        "cut.zip": deflated[:len(deflated) // 2],
        "changed.zip": deflated[:offset] + bytes([deflated[offset] ^ 0x55]) + deflated[offset + 1:],
    }
    folder = setting.folder(damaged)
    check.equal("cut.zip: no directory", setting.probe_run("entries", folder / "cut.zip")[0], 1)
    check.equal("changed.zip: random.bin refused",
                setting.probe_run("entry", folder / "changed.zip", "random.bin")[0], 1)


# ---------------------------------------------------------------------------------------------
# The XML reader.

def expat_events(document):
    """The events of `document` as Python's expat sees them, in the probe's form."""
    events, text = [], []

    def flush():
        if text:
            events.append("text " + "".join(text).replace("\n", "\\n"))
            text.clear()

    def local(name):
        return name.rsplit(":", 1)[-1]

    def start(name, attributes):
        flush()
        events.append("start " + local(name))
        for key, value in zip(attributes[::2], attributes[1::2]):
            events.append(f"attribute {local(key)}={value}")

    def end(name):
        flush()
        events.append("end " + local(name))

    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True
    parser.buffer_text = True
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = text.append
    parser.Parse(document, True)
    flush()
    return "".join(event + "\n" for event in events)


def generated_document(rng):
    words = ["Диван", "a&amp;b", "&lt;tag&gt;", "&#1071;&#x44F;", "&quot;q&apos;", " два  пробела ",
             "line\nbreak", "cr\r\nlf", "<![CDATA[<не тег> & ]]>", "<!-- comment -->", "<?pi data?>", "x"]
    prefixes = ["", "x:", "table:"]

    def element(depth):
        name = rng.choice(prefixes) + rng.choice(["c", "row", "table-cell", "v", "t"])
        values = ["1", "a&amp;b", "tab&#9;x", "new\nline", "&#x10348;"]
        attributes = "".join(f' {rng.choice(prefixes)}a{i}="{rng.choice(values)}"' for i in range(rng.randrange(3)))
        if depth > 4 or rng.random() < 0.2:
            return f"<{name}{attributes}/>"
        body = "".join(element(depth + 1) if rng.random() < 0.5 else rng.choice(words) for _ in range(rng.randrange(5)))
        return f"<{name}{attributes}>{body}</{name}>"

    namespaces = ' xmlns:x="urn:x" xmlns:table="urn:table"'
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<root{namespaces}>{element(0)}{element(0)}</root>\n'


def xml_reader(check, setting):
    rng = random.Random(11)
    documents = {f"doc{i}.xml": generated_document(rng).encode() for i in range(60)}
    documents["bom.xml"] = b"\xef\xbb\xbf<a b='1'>x</a>"
    folder = setting.folder(documents)
    for name, document in documents.items():
        check.equal(f"{name}: events", setting.probe_run("xml", folder / name)[:2],
                    (0, expat_events(document).encode()))
    refused = {
        "doctype.xml": b'<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>',
        "entity.xml": b"<a>&e;</a>",
        "deep.xml": b"<a>" * 300 + b"</a>" * 300,
        "unclosed.xml": b"<a><b></b>",
        "crossed.xml": b"<a><b></a></b>",
        "two_roots.xml": b"<a/><b/>",
        "bad_reference.xml": b"<a>&#0;</a>",
        "lt_in_attribute.xml": b'<a b="<"/>',
    }
    folder = setting.folder(refused)
    for name in refused:
        check.equal(f"{name}: refused", setting.probe_run("xml", folder / name)[0], 1)
    deep_enough = b"<a>" * 250 + b"</a>" * 250
    folder = setting.folder({"deep_enough.xml": deep_enough})
    check.equal("250 levels read", setting.probe_run("xml", folder / "deep_enough.xml")[0], 0)


# ---------------------------------------------------------------------------------------------
# Workbooks made here.

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
PACKAGE_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
                '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
                '2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xlsx(sheets, shared=(), styles=None, date1904=False, method=zipfile.ZIP_DEFLATED, prefix=""):
    """An .xlsx file: `sheets` a list of (name, sheet XML body inside sheetData and after it,
    state); `shared` the shared strings as <si> bodies."""
    p = prefix + ":" if prefix else ""
    xmlns = f' xmlns:{prefix}="{MAIN}"' if prefix else f' xmlns="{MAIN}"'
    sheet_list = "".join(f'<{p}sheet name="{name}" sheetId="{i + 1}"' + (f' state="{state}"' if state else "")
                         + f' r:id="rId{i + 1}"/>' for i, (name, _, state) in enumerate(sheets))
    properties = f'<{p}workbookPr date1904="1"/>' if date1904 else ""
    workbook = (f'<?xml version="1.0" encoding="UTF-8"?><{p}workbook{xmlns} xmlns:r="{RELS}">'
                f'{properties}<{p}sheets>{sheet_list}</{p}sheets></{p}workbook>')
    links = "".join(f'<Relationship Id="rId{i + 1}" Type="{RELS}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
                    for i in range(len(sheets)))
    links += f'<Relationship Id="rIdS" Type="{RELS}/sharedStrings" Target="sharedStrings.xml"/>'
    links += f'<Relationship Id="rIdT" Type="{RELS}/styles" Target="/xl/styles.xml"/>'
    files = {
        "[Content_Types].xml": CONTENT_TYPES,
        "_rels/.rels": PACKAGE_RELS,
        "xl/workbook.xml": workbook,
        "xl/_rels/workbook.xml.rels": ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                                       f'openxmlformats.org/package/2006/relationships">{links}</Relationships>'),
        "xl/sharedStrings.xml": (f'<?xml version="1.0" encoding="UTF-8"?><{p}sst{xmlns}>'
                                 + "".join(f"<{p}si>{body}</{p}si>" for body in shared) + f"</{p}sst>"),
        "xl/styles.xml": (f'<?xml version="1.0" encoding="UTF-8"?><{p}styleSheet{xmlns}>{styles or ""}</{p}styleSheet>'),
    }
    for i, (_, body, _) in enumerate(sheets):
        files[f"xl/worksheets/sheet{i + 1}.xml"] = (f'<?xml version="1.0" encoding="UTF-8"?><{p}worksheet{xmlns}>'
                                                    f"{body}</{p}worksheet>")
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for name, text in files.items():
            archive.writestr(name, text.encode() if isinstance(text, str) else text)
    return buffer.getvalue()


ODS_NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"')


def ods(tables, styles=""):
    """An .ods file: `tables` a list of (name, rows XML, table style)."""
    body = "".join(f'<table:table table:name="{name}"' + (f' table:style-name="{style}"' if style else "")
                   + f">{rows}</table:table>" for name, rows, style in tables)
    content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {ODS_NAMESPACES}>'
               f"<office:automatic-styles>{styles}</office:automatic-styles>"
               f"<office:body><office:spreadsheet>{body}</office:spreadsheet></office:body></office:document-content>")
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        archive.writestr("content.xml", content)
    return buffer.getvalue()


def cell(ref, value, kind=None, style=None):
    attributes = (f' r="{ref}"' if ref else "") + (f' t="{kind}"' if kind else "") + (f' s="{style}"' if style else "")
    if kind == "inlineStr":
        return f"<c{attributes}><is>{value}</is></c>"
    return f"<c{attributes}><v>{value}</v></c>"


PRICE_SHARED = ["<t>Прайс</t>", "<t>01. Мебель</t>", "<t>01.01 Диваны</t>", "<t>Диван</t>",
                '<r><rPr><b/></rPr><t>Кресло </t></r><r><t xml:space="preserve"> "Люкс"; белое</t></r>'
                "<rPh><t>フリガナ</t></rPh>",
                "<t>3 шт</t>"]

# The same list in the forms a hand-made or another program's workbook takes.
PRICE_TEXT = ("Прайс;;;;;\n"
              ";;;;;\n"
              "01. Мебель;;;;;\n"
              "01.01 Диваны;;;;;\n"
              "101;Диван;;;24500;12\n"
              "102;\"Кресло  \"\"Люкс\"\"; белое\";;;900;3 шт\n")
PRICE_COUNT = "01. Мебель,15\n01.01 Диваны,15\n"


def price_sheet_cells(with_references=True):
    r = (lambda ref: ref) if with_references else (lambda ref: None)
    rows = [
        ("1", [cell(r("A1"), 0, "s")]),
        ("3", [cell(r("A3"), 1, "s")]),
        ("4", [cell(r("A4"), 2, "s")]),
        ("5", [cell(r("A5"), 101), cell(r("B5"), 3, "s"), cell("E5", 24500), cell(r("F5"), 12)]),
        ("6", [cell(r("A6"), 102), cell(r("B6"), 4, "s"), cell("E6", 900), cell(r("F6"), 5, "s")]),
    ]
    rows_xml = ""
    for number, cells in rows:
        row_ref = f' r="{number}"' if with_references or number in ("3",) else ""
        rows_xml += f"<row{row_ref}>{''.join(cells)}</row>"
    # The second empty row comes from the column E and F cells that carry references.
    return f"<sheetData>{rows_xml}</sheetData>"


def handmade_variants():
    """(file name, bytes, expected text in UTF-8, sheet number)"""
    variants = [
        ("plain.xlsx", xlsx([("Прайс", price_sheet_cells(), None)], PRICE_SHARED), PRICE_TEXT, 1),
        ("stored.xlsx", xlsx([("Прайс", price_sheet_cells(), None)], PRICE_SHARED, method=zipfile.ZIP_STORED),
         PRICE_TEXT, 1),
        ("prefixed.xlsx", xlsx([("Прайс", price_sheet_cells().replace("<", "<x:").replace("<x:/", "</x:"), None)],
                               PRICE_SHARED, prefix="x"), PRICE_TEXT, 1),
    ]
    # Cells without references follow the one before, rows without one follow the row before.
    unreferenced = ("<sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c></row>"
                    "<row r=\"3\"><c t=\"s\"><v>1</v></c></row><row><c t=\"s\"><v>2</v></c></row>"
                    "<row><c><v>101</v></c><c t=\"s\"><v>3</v></c><c r=\"E5\"><v>24500</v></c><c><v>12</v></c></row>"
                    "<row><c><v>102</v></c><c t=\"s\"><v>4</v></c><c r=\"E6\"><v>900</v></c><c t=\"s\"><v>5</v></c></row>"
                    "</sheetData>")
    variants.append(("unreferenced.xlsx", xlsx([("Прайс", unreferenced, None)], PRICE_SHARED), PRICE_TEXT, 1))
    inline = ("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Прайс</t></is></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>01. </t></r><r><t>Мебель</t></r></is></c></row>"
              "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>\"01.01 \"&amp;\"Диваны\"</f><v>01.01 Диваны</v></c></row>"
              "<row r=\"5\"><c r=\"A5\"><f>100+1</f><v>101</v></c><c r=\"B5\" t=\"inlineStr\"><is><t>Диван</t></is></c>"
              "<c r=\"E5\"><v>2.45E4</v></c><c r=\"F5\"><v>12</v></c></row>"
              "<row r=\"6\"><c r=\"A6\"><v>102</v></c><c r=\"B6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
              "Кресло  &quot;Люкс&quot;; белое</t></is></c><c r=\"E6\"><v>900</v></c>"
              "<c r=\"F6\" t=\"inlineStr\"><is><t>3 шт</t></is></c></row></sheetData>")
    variants.append(("inline.xlsx", xlsx([("Прайс", inline, None)]), PRICE_TEXT, 1))
    # Kinds of values; styles: 0 general, 1 a date, 2 a time, 3 a percent, 4 a custom date.
    styles = ('<numFmts><numFmt numFmtId="164" formatCode="DD/MM/YYYY\\ &quot;г.&quot;"/>'
              '<numFmt numFmtId="165" formatCode="0.00E+00"/></numFmts>'
              '<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="21"/><xf numFmtId="9"/><xf numFmtId="164"/>'
              '<xf numFmtId="165"/></cellXfs>')
    values = ('<sheetData><row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c>'
              '<c r="C1" t="e"><v>#DIV/0!</v></c><c r="D1" s="1"><v>46357</v></c><c r="E1" s="2"><v>0.5625</v></c>'
              '<c r="F1" s="3"><v>0.25</v></c><c r="G1" s="4"><v>46357.5</v></c><c r="H1" s="5"><v>1200</v></c>'
              '<c r="I1"><v>0.30000000000000004</v></c><c r="J1" t="d"><v>2026-12-01</v></c></row></sheetData>'
              '<mergeCells count="1"><mergeCell ref="A3:B4"/></mergeCells>')
    variants.append(("values.xlsx", xlsx([("Значения", values, None)], styles=styles),
                     "TRUE;FALSE;#DIV/0!;01.12.2026;13:30:00;25%;01.12.2026 12:00:00;1200;0.3;01.12.2026\n", 1))
    values1904 = '<sheetData><row r="1"><c r="A1" s="1"><v>44895</v></c></row></sheetData>'
    variants.append(("dates1904.xlsx", xlsx([("Д", values1904, None)], styles=styles, date1904=True), "01.12.2026\n", 1))
    merged = ('<cols><col min="2" max="3" hidden="1"/></cols><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c>'
              '<c r="B1" t="inlineStr"><is><t>covered</t></is></c><c r="C1"><v>3</v></c></row>'
              '<row r="2"><c r="A2"><v>4</v></c><c r="B2"><v>5</v></c></row></sheetData>'
              '<mergeCells><mergeCell ref="A1:B2"/></mergeCells>')
    variants.append(("merged.xlsx", xlsx([("M", merged, None)]), "a;;3\n;;\n", 1))
    # A cover sheet first and a hidden one: the price list is found on the third.
    cover = '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Обложка</t></is></c></row></sheetData>'
    several = xlsx([("Обложка", cover, None), ("Старый", price_sheet_cells(), "hidden"), ("Прайс", price_sheet_cells(), None)],
                   PRICE_SHARED)
    variants.append(("several.xlsx", several, PRICE_TEXT, 3))
    ods_rows = ('<table:table-row><table:table-cell office:value-type="string"><text:p>Прайс</text:p></table:table-cell>'
                '</table:table-row><table:table-row table:number-rows-repeated="1"/>'
                '<table:table-row><table:table-cell office:value-type="string"><text:p>01. Мебель</text:p></table:table-cell>'
                '</table:table-row><table:table-row><table:table-cell office:value-type="string"><text:p>01.01 <text:span>'
                'Диваны</text:span></text:p><office:annotation><text:p>заметка</text:p></office:annotation></table:table-cell>'
                '</table:table-row><table:table-row><table:table-cell office:value-type="float" office:value="101"/>'
                '<table:table-cell office:value-type="string"><text:p>Диван</text:p></table:table-cell>'
                '<table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="float" '
                'office:value="24500"/><table:table-cell office:value-type="float" office:value="12"/>'
                '<table:table-cell table:number-columns-repeated="16378"/></table:table-row>'
                '<table:table-row><table:table-cell office:value-type="float" office:value="102"/>'
                '<table:table-cell office:value-type="string"><text:p>Кресло<text:s text:c="2"/>"Люкс"; белое</text:p>'
                '</table:table-cell><table:table-cell table:number-columns-repeated="2"/><table:table-cell '
                'office:value-type="float" office:value="900"/><table:table-cell office:value-type="string">'
                '<text:p>3 шт</text:p></table:table-cell></table:table-row>'
                '<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/>'
                '</table:table-row>')
    variants.append(("plain.ods", ods([("Прайс", ods_rows, None)]), PRICE_TEXT, 1))
    ods_values = ('<table:table-row><table:table-cell office:value-type="boolean" office:boolean-value="true"/>'
                  '<table:table-cell office:value-type="date" office:date-value="2026-12-01"/>'
                  '<table:table-cell office:value-type="time" office:time-value="PT13H30M00S"/>'
                  '<table:table-cell office:value-type="percentage" office:value="0.25"/>'
                  '<table:table-cell office:value-type="string"><text:p>a<text:tab/>b<text:line-break/>c</text:p>'
                  '<text:p>d</text:p></table:table-cell>'
                  '<table:table-cell table:number-columns-spanned="2" office:value-type="float" office:value="1"/>'
                  '<table:covered-table-cell office:value-type="float" office:value="2"/>'
                  '<table:table-cell office:value-type="float" office:value="3" table:number-columns-repeated="2"/>'
                  '</table:table-row>')
    variants.append(("values.ods", ods([("З", ods_values, None)]),
                     'TRUE;01.12.2026;13:30:00;25%;"a\tb\nc\nd";1;;3;3\n', 1))
    hidden_ods = ods([("Скрытый", ods_rows, "hide"), ("Прайс", ods_rows, None)],
                     styles='<style:style style:name="hide" style:family="table"><style:table-properties '
                            'table:display="false"/></style:style>')
    variants.append(("hidden.ods", hidden_ods, PRICE_TEXT, 2))
    return variants


def summary(word):
    return cp866('Обработка файла завершена ("') + word + cp866('")\nВсего 15 позиций\n')


def handmade_workbooks(check, setting):
    variants = handmade_variants()
    folder = setting.folder({name: data for name, data, _, _ in variants})
    for name, _, text, sheet in variants:
        for charset, encoding in (("utf-8", "utf-8"), ("cp1251", "cp1251")):
            check.equal(f"{name}: text in {charset}", setting.probe_run("text", folder / name, charset, sheet)[:2],
                        (0, text.encode(encoding)))
    # -o on each price list gives the count file of its text saved as CSV.
    for name, data, text, sheet in variants:
        if text != PRICE_TEXT:
            continue
        for names, encoding in ((None, "cp1251"), ("UTF-8", "utf-8")):
            run_folder = setting.folder({name: data})
            result = setting.run(run_folder, "-o", name, names=names)
            sheet_line = b""
            if name in ("several.xlsx", "hidden.ods"):
                count = 3 if name == "several.xlsx" else 2
                sheet_line = cp866(f'Лист "Прайс" ({count} из {count})\n')
            check.equal(f"-o {name} ({encoding})", result,
                        (0, cp866(f'Обработка файла "{name}"...\n') + sheet_line + summary(name.encode())
                         + cp866("Результат записан в файл: 1.tdat\n"), b""))
            check.equal(f"-o {name} ({encoding}): 1.tdat", files_in(run_folder).get("1.tdat"),
                        PRICE_COUNT.encode(encoding))
    several = dict((name, data) for name, data, _, _ in variants)["several.xlsx"]
    hidden_column = xlsx([("Прайс", '<cols><col min="2" max="3" hidden="1"/></cols>' + price_sheet_cells(), None)],
                         PRICE_SHARED)
    declared_widths(check, setting)
    named_sheets(check, setting, several)
    hidden_columns(check, setting, hidden_column)
    names_charset(check, setting, several)


def declared_widths(check, setting):
    """A sheet is read once on the width its <dimension> declares; when the declaration is wrong,
    or a merged area covers a value, -o and --check must still give what a first pass gives."""
    lacking_far = ('<row r="7"><c r="A7"><v>103</v></c><c r="H7" t="inlineStr"><is><t>日本</t></is></c>'
                   '<c r="F7"><v>1</v></c></row>')
    merged_value = ('<row r="8"><c r="A8" t="inlineStr"><is><t>02. Второе</t></is></c>'
                    '<c r="B8" t="inlineStr"><is><t>скрытое</t></is></c></row>')
    bodies = {
        "none": price_sheet_cells(),
        "right": '<dimension ref="A1:F6"/>' + price_sheet_cells(),
        "narrow": '<dimension ref="A1:C6"/>' + price_sheet_cells(),
        "wide": '<dimension ref="A1:K6"/>' + price_sheet_cells(),
        "one_cell": '<dimension ref="A1"/>' + price_sheet_cells(),
        "merged": '<dimension ref="A1:F8"/>' + price_sheet_cells().replace("</sheetData>", merged_value + "</sheetData>")
                  + '<mergeCells count="1"><mergeCell ref="A8:B8"/></mergeCells>',
        "merged_plain": price_sheet_cells().replace("</sheetData>", merged_value + "</sheetData>")
                        + '<mergeCells count="1"><mergeCell ref="A8:B8"/></mergeCells>',
        "lacking_far": '<dimension ref="A1:F7"/>' + price_sheet_cells().replace("</sheetData>", lacking_far + "</sheetData>"),
        "lacking_far_plain": price_sheet_cells().replace("</sheetData>", lacking_far + "</sheetData>"),
    }
    results = {}
    for name, body in bodies.items():
        data = xlsx([("Прайс", body, None)], PRICE_SHARED)
        for command in ("-o", "--check"):
            folder = setting.folder({"p.xlsx": data})
            code, out, err = setting.run(folder, command, "p.xlsx")
            results[name, command] = (code, out, err, files_in(folder).get("1.tdat"))
    for name in ("right", "narrow", "wide", "one_cell"):
        for command in ("-o", "--check"):
            check.equal(f"declared width {name}: {command}", results[name, command], results["none", command])
    for command in ("-o", "--check"):
        check.equal(f"a merged area over a value: {command}", results["merged", command], results["merged_plain", command])
        check.equal(f"a text beyond the declared width: {command}", results["lacking_far", command],
                    results["lacking_far_plain", command])
    check.equal("a text beyond the declared width is refused", results["lacking_far", "-o"][0], 1)


def named_sheets(check, setting, several):
    # A sheet named after '#', by name or number; a file whose whole name holds the '#' is that file.
    for word, sheet, number in (("several.xlsx#Прайс", "Прайс", 3), ("several.xlsx#2", "Старый", 2)):
        folder = setting.folder({"several.xlsx": several})
        result = setting.run(folder, "-o", word)
        check.equal(f"-o {word}", result,
                    (0, cp866(f'Обработка файла "') + word.encode() + cp866(f'"...\nЛист "{sheet}" ({number} из 3)\n')
                     + summary(word.encode())
                     + cp866("Результат записан в файл: 1.tdat\n"), b""))
        check.equal(f"-o {word}: 1.tdat", files_in(folder).get("1.tdat"), PRICE_COUNT.encode("cp1251"))
    folder = setting.folder({"several.xlsx": several})
    result = setting.run(folder, "-o", "several.xlsx#Нет")
    check.equal("-o several.xlsx#Нет", result,
                (1, cp866('Обработка файла "') + "several.xlsx#Нет".encode() + cp866('"...\nВ книге "several.xlsx" нет листа "')
                 + "Нет".encode() + cp866('": укажите имя листа или его номер, например "several.xlsx#1"\n'), b""))
    check.equal("-o several.xlsx#Нет: files", sorted(files_in(folder)), ["several.xlsx"])
    price = PRICE_TEXT.encode("cp1251")
    folder = setting.folder({"list.csv#2": price, "list.csv": b"no list\n"})
    result = setting.run(folder, "-o", "list.csv#2")
    check.equal("-o list.csv#2 (a file of that name)", result,
                (0, cp866('Обработка файла "list.csv#2"...\n') + summary(b"list.csv#2")
                 + cp866("Результат записан в файл: 1.tdat\n"), b""))


def hidden_columns(check, setting, workbook):
    folder = setting.folder({"m.xlsx": workbook})
    result = setting.run(folder, "-o", "m.xlsx")
    warning = "".join(f"Предупреждение: на листе скрыт столбец {letter} - шестой столбец, из которого берётся "
                      "количество, не тот, что виден в таблице\n" for letter in "BC")
    check.equal("-o with hidden columns: stderr", result[2], cp866(warning))


def names_charset(check, setting, several):
    # The folder's newest count file with a name beyond ASCII decides; a name the charset lacks
    # stops the run.
    for before, expected in (({}, "cp1251"), ({"1.tdat": "01. Мебель,1\n".encode("utf-8"), "2.tdat": b"01. A,1\n"}, "utf-8"),
                             ({"1.tdat": "01. Мебель,1\n".encode("utf-8"), "7.tdat": "01. Мебель,1\n".encode("cp1251")},
                              "cp1251")):
        folder = setting.folder({"several.xlsx": several, **before})
        code, out, _ = setting.run(folder, "--check", "several.xlsx")
        charset = "UTF-8" if expected == "utf-8" else "Windows-1251"
        reason = ("по умолчанию: в каталоге нет файла результата с русскими именами" if not before
                  else f"как в файле {'1.tdat' if expected == 'utf-8' else '7.tdat'}")
        check.equal(f"--check charset line ({expected})", cp866(f"Кодировка имён: {charset} ({reason})\n") in out, True)
        check.equal(f"--check sheet lines ({expected})",
                    cp866('Лист 3 "Прайс": строк категорий 1, строк товаров 2\n') in out, True)
    lacking = xlsx([("Прайс", price_sheet_cells().replace("</sheetData>", '<row r="17"><c r="B17" t="inlineStr"><is>'
                                                                         "<t>Ω-образный</t></is></c></row></sheetData>"),
                     None)], PRICE_SHARED)
    folder = setting.folder({"l.xlsx": lacking})
    check.equal("a name Windows-1251 lacks", setting.run(folder, "-o", "l.xlsx"),
                (1, cp866('Обработка файла "l.xlsx"...\nЯчейка B17 листа "Прайс" содержит знак, которого нет в кодировке имён Windows-1251, - файл результата не записан. '
                         "Если имена этого поставщика хранятся в UTF-8, задайте PRICETRACK_NAMES=UTF-8\n"), b""))
    check.equal("a name Windows-1251 lacks: files", sorted(files_in(folder)), ["l.xlsx"])
    check.equal("the same in UTF-8", setting.run(folder, "-o", "l.xlsx", names="UTF-8")[0], 0)


# ---------------------------------------------------------------------------------------------
# Workbooks refused.

def compound_file(stream_name):
    """The first sectors of a compound file whose directory names `stream_name`."""
    header = bytearray(512)
    header[:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
    header[30:32] = (9).to_bytes(2, "little")
    header[48:52] = (0).to_bytes(4, "little")
    directory = bytearray(512)
    for index, name in enumerate(["Root Entry", stream_name]):
        encoded = name.encode("utf-16-le") + b"\0\0"
        directory[index * 128:index * 128 + len(encoded)] = encoded
        directory[index * 128 + 64:index * 128 + 66] = len(encoded).to_bytes(2, "little")
    return bytes(header + directory)


def bomb():
    """A ZIP whose one sheet inflates to more than 2 GiB of zeros, its sizes told truly."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = b"\0" * (64 << 20)
    size = (2 << 30) + (64 << 20)
    packed = b"".join(compressor.compress(chunk) for _ in range(size // len(chunk))) + compressor.flush()
    crc = 0
    for _ in range(size // len(chunk)):
        crc = zlib.crc32(chunk, crc)
    name = b"xl/worksheets/sheet1.xml"
    extra = (1).to_bytes(2, "little") + (16).to_bytes(2, "little") + size.to_bytes(8, "little") + len(packed).to_bytes(8, "little")
    local = (b"PK\3\4" + (45).to_bytes(2, "little") + b"\0\0" + (8).to_bytes(2, "little") + b"\0\0\0\0"
             + crc.to_bytes(4, "little") + b"\xff\xff\xff\xff" * 2 + len(name).to_bytes(2, "little")
             + len(extra).to_bytes(2, "little") + name + extra)
    central_extra = extra
    central = (b"PK\1\2" + (45).to_bytes(2, "little") + (45).to_bytes(2, "little") + b"\0\0" + (8).to_bytes(2, "little")
               + b"\0\0\0\0" + crc.to_bytes(4, "little") + b"\xff\xff\xff\xff" * 2 + len(name).to_bytes(2, "little")
               + len(central_extra).to_bytes(2, "little") + b"\0\0" * 3 + b"\0\0\0\0" + (0).to_bytes(4, "little")
               + name + central_extra)
    directory_offset = len(local) + len(packed)
    end = (b"PK\5\6" + b"\0\0\0\0" + (1).to_bytes(2, "little") * 2 + len(central).to_bytes(4, "little")
           + directory_offset.to_bytes(4, "little") + b"\0\0")
    workbook = xlsx([("Прайс", "<sheetData/>", None)])
    # The parts of a real workbook first, the bomb in place of its sheet.
    buffer = io.BytesIO(workbook)
    with zipfile.ZipFile(buffer) as archive:
        parts = {info.filename: archive.read(info) for info in archive.infolist() if info.filename != name.decode()}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for part, data in parts.items():
            archive.writestr(part, data)
    small = out.getvalue()
    # Join: the small archive's entries, then the bomb's local entry, then one directory.
    with zipfile.ZipFile(io.BytesIO(small)) as archive:
        small_directory_offset = archive.start_dir
    small_entries = small[:small_directory_offset]
    small_central = small[small_directory_offset:small.rindex(b"PK\5\6")]
    bomb_central = central[:42] + len(small_entries).to_bytes(4, "little") + central[46:]
    directory = small_central + bomb_central
    count = len(parts) + 1
    end = (b"PK\5\6" + b"\0\0\0\0" + count.to_bytes(2, "little") * 2 + len(directory).to_bytes(4, "little")
           + (len(small_entries) + len(local) + len(packed)).to_bytes(4, "little") + b"\0\0")
    return small_entries + local + packed + directory + end


def refused_workbooks(check, setting):
    plain = xlsx([("Прайс", price_sheet_cells(), None)], PRICE_SHARED)
    wide = xlsx([("Прайс", '<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>', None)])
    tall = xlsx([("Прайс", '<sheetData><row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData>', None)])
    buffer = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(plain)) as source, zipfile.ZipFile(buffer, "w") as archive:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b"<worksheet", b'<!DOCTYPE worksheet [<!ENTITY x "xx">]><worksheet', 1)
            archive.writestr(info.filename, data)
    doctype = buffer.getvalue()
    deep = xlsx([("Прайс", "<sheetData>" + "<row>" * 300 + "</row>" * 300 + "</sheetData>", None)])
    xlsb = io.BytesIO()
    with zipfile.ZipFile(xlsb, "w") as archive:
        archive.writestr("[Content_Types].xml", CONTENT_TYPES)
        archive.writestr("xl/workbook.bin", b"\x83\x01\x00")
    tall_ods = ods([("Прайс", '<table:table-row table:number-rows-repeated="1048577"><table:table-cell '
                              'office:value-type="float" office:value="1"/></table:table-row>', None)])
    other = io.BytesIO()
    with zipfile.ZipFile(other, "w") as archive:
        archive.writestr("readme.txt", "no workbook")
    cases = [
        ("archive.zip", other.getvalue(), 'Файл "archive.zip" - архив ZIP, но не книга .xlsx или .ods: укажите файл прайса\n'),
        ("encrypted.xlsx", compound_file("EncryptedPackage"),
         f'Книга "encrypted.xlsx" защищена паролем (зашифрована) и не читается: откройте её, снимите пароль '
         "(Файл - Сведения - Защитить книгу) и сохраните книгу заново\n"),
        ("old.xls", compound_file("Workbook"),
         'Книга "old.xls" (.xls) повреждена или записана не до конца и не читается: откройте её в табличной '
         'программе и сохраните заново\n'),
        ("binary.xlsb", xlsb.getvalue(),
         'Книга "binary.xlsb" сохранена в двоичном формате .xlsb, который программа не читает: сохраните её как '
         '"Книга Excel (.xlsx)"\n'),
        ("cut.xlsx", plain[:len(plain) - 30],
         'Файл "cut.xlsx" повреждён или записан не до конца и не читается как книга .xlsx или .ods: откройте его '
         "в табличной программе и сохраните заново\n"),
        ("wide.xlsx", wide,
         'Лист "Прайс" книги "wide.xlsx" больше допустимого (не более 16384 столбцов и 1048576 строк): удалите '
         "лишние строки и столбцы и сохраните книгу заново\n"),
        ("tall.xlsx", tall,
         'Лист "Прайс" книги "tall.xlsx" больше допустимого (не более 16384 столбцов и 1048576 строк): удалите '
         "лишние строки и столбцы и сохраните книгу заново\n"),
        ("tall.ods", tall_ods,
         'Лист "Прайс" книги "tall.ods" больше допустимого (не более 16384 столбцов и 1048576 строк): удалите '
         "лишние строки и столбцы и сохраните книгу заново\n"),
        ("doctype.xlsx", doctype,
         'Книга "doctype.xlsx" содержит объявления DOCTYPE или ENTITY, каких табличные программы не пишут, и не '
         "читается: откройте её в табличной программе и сохраните заново\n"),
        ("deep.xlsx", deep,
         'Книга "deep.xlsx": вложенность XML глубже 256 уровней, каких табличные программы не пишут, - книга не '
         "читается: откройте её в табличной программе и сохраните заново\n"),
        ("bomb.xlsx", bomb(),
         'Книга "bomb.xlsx" распаковывается больше чем в 2 ГиБ - обработка остановлена: так велик не бывает ни '
         'один прайс (это похоже на "zip-бомбу")\n'),
    ]
    for file_name, data, message in cases:
        for command in ("-o", "--check"):
            folder = setting.folder({file_name: data})
            heading = "Обработка файла" if command == "-o" else "Проверка файла"
            expected_out = cp866(f'{heading} "{file_name}"...\n') + cp866(message)
            check.equal(f"{command} {file_name}", setting.run(folder, command, file_name), (1, expected_out, b""))
            check.equal(f"{command} {file_name}: files", sorted(files_in(folder)), [file_name])
    # A text file named like a workbook is read as the text it is.
    folder = setting.folder({"list.xlsx": PRICE_TEXT.encode("cp1251")})
    check.equal("a CSV named .xlsx", setting.run(folder, "-o", "list.xlsx")[0], 0)
    damaged_while_read_once(check, setting)


def damaged_while_read_once(check, setting):
    """A sheet that declares its width is read in one pass that makes the text as it goes: damage
    below rows that read well must stop the run with the message of that damage, as the first
    pass's finding it does, and leave no count file."""
    good = '<dimension ref="A1:F6"/>' + price_sheet_cells()
    cases = [
        ("deep.xlsx", good.replace("</sheetData>", "<row>" * 300 + "</row>" * 300 + "</sheetData>"),
         'Книга "deep.xlsx": вложенность XML глубже 256 уровней, каких табличные программы не пишут, - книга не '
         "читается: откройте её в табличной программе и сохраните заново\n"),
        ("tall.xlsx", good.replace("</sheetData>", '<row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData>'),
         'Лист "Прайс" книги "tall.xlsx" больше допустимого (не более 16384 столбцов и 1048576 строк): удалите '
         "лишние строки и столбцы и сохраните книгу заново\n"),
        ("cut.xlsx", good.replace("</sheetData>", '<row r="9"><c r="A9"><v>1</v></row></sheetData>'),
         'Книга "cut.xlsx" повреждена: её часть xl/worksheets/sheet1.xml не читается. Откройте книгу в табличной '
         "программе и сохраните заново\n"),
    ]
    for file_name, body, message in cases:
        data = xlsx([("Прайс", body, None)], PRICE_SHARED)
        for command in ("-o", "--check"):
            folder = setting.folder({file_name: data})
            heading = "Обработка файла" if command == "-o" else "Проверка файла"
            expected_out = cp866(f'{heading} "{file_name}"...\n') + cp866(message)
            check.equal(f"{command} {file_name} damaged below its rows", setting.run(folder, command, file_name),
                        (1, expected_out, b""))
            check.equal(f"{command} {file_name} damaged below its rows: no count file", "1.tdat" in files_in(folder),
                        False)


# ---------------------------------------------------------------------------------------------
# Workbooks LibreOffice saves.

def fods(tables, styles=""):
    body = "".join(f'<table:table table:name="{name}">{columns}{rows}</table:table>' for name, columns, rows in tables)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
            ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
            ' xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"'
            ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"'
            ' office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            f"<office:automatic-styles>{styles}</office:automatic-styles>"
            f"<office:body><office:spreadsheet>{body}</office:spreadsheet></office:body></office:document>\n")


def fods_cell(value, repeat=1, span=1):
    extra = (f' table:number-columns-repeated="{repeat}"' if repeat > 1 else "") + (
        f' table:number-columns-spanned="{span}"' if span > 1 else "")
    if value is None:
        return f"<table:table-cell{extra}/>"
    if isinstance(value, tuple):  # (formula, value)
        formula, result = value
        return (f'<table:table-cell{extra} table:formula="of:={formula}" office:value-type="float" office:value="{result}"/>')
    if isinstance(value, (int, float)):
        return f'<table:table-cell{extra} office:value-type="float" office:value="{value!r}"/>'
    value = value.replace("&", "&amp;").replace("<", "&lt;")
    paragraphs = "".join(f"<text:p>{line}</text:p>" for line in value.split("\n"))
    return f'<table:table-cell{extra} office:value-type="string">{paragraphs}</table:table-cell>'


def fods_rows(rows):
    return "".join("<table:table-row>" + "".join(fods_cell(value) for value in row) + "</table:table-row>" for row in rows)


LIST_ROWS = [
    ['ООО "Уют-Дом"; опт', None, None, None, None, None, None, None, None, None, "широкая строка"],
    ["Прайс-лист на 01.12.2026"],
    [],
    ["Код", "Наименование", "Артикул", "Ед.", "Цена, руб.", "Остаток", "Склад", "Срок", "Примечание"],
    ["01. Мебель для гостиной"],
    ["01.01 Диваны"],
    [10234, 'Диван "Орион"; угловой', "ДВ-01", "шт", 24500, 12, "Основной"],
    [10235, "Диван-кровать", "ДВ-02", "шт", 31900.5, "3 шт", "Основной", "", "под заказ\nпосле 15.01"],
    ["01.02 Кресла  и  пуфы "],
    [10301, "Кресло", "КР-01", "шт", 8900, ">10", ("1/0", 0)],
    [10302, "Пуф", "ПФ-01", "шт", ("0.1+0.2", 0.30000000000000004), 1e20, 1e-7, 123456789012345678, -0.5],
    ["02. Столы, стулья"],
    [20101, "Стул", "СТ-01", "шт", 1500, 7, "Ёлка № 5 — «Люкс»"],
    [],
    [],
    [None, None, "конец"],
]
COVER_ROWS = [["Обложка"], ["Поставщик: ООО \"Уют-Дом\""]]


def soffice_command(setting, profile, arguments, folder):
    done = subprocess.run([setting.soffice, f"-env:UserInstallation={profile.as_uri()}", "--headless", *arguments],
                          cwd=folder, stdin=subprocess.DEVNULL, env=ENVIRONMENT, capture_output=True, timeout=180)
    return done.returncode == 0


def libreoffice_fixture(check, setting, profile, source):
    """The .xlsx, .ods and the recipe's CSV exports (Windows-1251 and UTF-8) of `source`."""
    folder = setting.folder({"book.fods": source.encode("utf-8")})
    made = {}
    for target in ("xlsx", "ods"):
        if not soffice_command(setting, profile, ["--convert-to", target, "book.fods"], folder):
            check.failures.append(f"soffice could not save book.{target}")
            return None
        made[target] = (folder / f"book.{target}").read_bytes()
    for charset, code in (("cp1251", 34), ("utf-8", 76)):
        export = EXPORT_FILTER.format(charset=code)
        if not soffice_command(setting, profile, ["--convert-to", f"csv:{export}", "book.fods"], folder):
            check.failures.append("soffice could not save book.csv")
            return None
        saved = sorted(folder.glob("book*.csv"))
        made[charset] = saved[-1].read_bytes()
        for path in saved:
            path.unlink()
    return made


def russian_profile(setting):
    profile = setting.scratch / "profile-ru"
    (profile / "user").mkdir(parents=True)
    (profile / "user" / "registrymodifications.xcu").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
        'xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        '<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">'
        "<value>ru-RU</value></prop></item></oor:items>\n", encoding="utf-8")
    return profile


def compare_with_export(check, setting, what, made, sheet, count_too=True):
    folder = setting.folder({"book.xlsx": made["xlsx"], "book.ods": made["ods"]})
    for target in ("xlsx", "ods"):
        for charset in ("cp1251", "utf-8"):
            got = setting.probe_run("text", folder / f"book.{target}", charset, sheet)
            check.equal(f"{what}: book.{target} in {charset}", got[:2], (0, made[charset]))
    if not count_too:
        return
    for charset, names in (("cp1251", None), ("utf-8", "UTF-8")):
        counts = {}
        for name, data in (("book.csv", made[charset]), ("book.xlsx", made["xlsx"]), ("book.ods", made["ods"])):
            run_folder = setting.folder({name: data})
            code, _, _ = setting.run(run_folder, "-o", name, names=names)
            counts[name] = (code, files_in(run_folder).get("1.tdat"))
        check.equal(f"{what}: -o book.xlsx as book.csv in {charset}", counts["book.xlsx"], counts["book.csv"])
        check.equal(f"{what}: -o book.ods as book.csv in {charset}", counts["book.ods"], counts["book.csv"])


def libreoffice_workbooks(check, setting):
    profile = setting.scratch / "profile"
    columns = '<table:table-column/><table:table-column/><table:table-column table:visibility="collapse"/>'
    single = libreoffice_fixture(check, setting, profile, fods([("Прайс", columns, fods_rows(LIST_ROWS))]))
    if not single:
        return
    compare_with_export(check, setting, "one sheet", single, 1)
    # A cover sheet before the price list: the second sheet is read, and its text is the one
    # the sheet gives alone.
    made = libreoffice_fixture(check, setting, profile, fods([("Обложка", "", fods_rows(COVER_ROWS)),
                                                              ("Прайс", "", fods_rows(LIST_ROWS))]))
    if not made:
        return
    compare_with_export(check, setting, "second sheet", {**made, "cp1251": single["cp1251"], "utf-8": single["utf-8"]},
                        2, count_too=False)
    for target in ("xlsx", "ods"):
        folder = setting.folder({f"book.{target}": made[target]})
        code, out, _ = setting.run(folder, "-o", f"book.{target}")
        check.equal(f"book.{target}: the sheet with items is read", (code, out.split(b"\n")[1]),
                    (0, cp866('Лист "Прайс" (2 из 2)')))
        check.equal(f"book.{target}: its count", files_in(folder).get("1.tdat"), count_of(setting, single["cp1251"]))


def count_of(setting, csv):
    folder = setting.folder({"book.csv": csv})
    setting.run(folder, "-o", "book.csv")
    return files_in(folder).get("1.tdat")


def libreoffice_dates(check, setting):
    profile = russian_profile(setting)
    styles = ('<number:date-style style:name="d"><number:day number:style="long"/><number:text>.</number:text>'
              '<number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>'
              '</number:date-style><style:style style:name="ds" style:family="table-cell" style:data-style-name="d"/>'
              '<number:time-style style:name="t"><number:hours number:style="long"/><number:text>:</number:text>'
              '<number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/>'
              '</number:time-style><style:style style:name="ts" style:family="table-cell" style:data-style-name="t"/>')
    row = ('<table:table-row><table:table-cell table:style-name="ds" office:value-type="date" office:date-value="2026-12-01"/>'
           '<table:table-cell table:style-name="ds" office:value-type="date" office:date-value="1900-03-01T12:00:00"/>'
           '<table:table-cell table:style-name="ds" office:value-type="date" office:date-value="1899-12-30"/>'
           '<table:table-cell table:style-name="ts" office:value-type="time" office:time-value="PT13H30M05S"/>'
           '<table:table-cell office:value-type="float" office:value="1200"/></table:table-row>')
    made = libreoffice_fixture(check, setting, profile, fods([("Даты", "", row)], styles))
    if made:
        compare_with_export(check, setting, "dates", made, 1, count_too=False)


# ---------------------------------------------------------------------------------------------
# Memory running out inside the readers.

def memory_workbooks():
    books = {name: data for name, data, _, _ in handmade_variants() if name in ("plain.xlsx", "stored.xlsx", "plain.ods")}
    rows = [["Прайс"], [], ["01. Мебель"], ["01.01 Диваны"], [101, "Диван", None, None, 24500, 12],
            [102, "Кресло", None, None, 900, "3 шт"]]
    # Below the cutoff the stream is copied out of the mini stream; above it, read in sectors.
    books["mini.xls"] = xls_fixtures.compound_file([("Workbook", xls_fixtures.biff8_workbook([("Прайс", rows)]))])
    books["sectors.xls"] = xls_fixtures.compound_file([("Workbook", xls_fixtures.biff8_workbook([("Прайс", rows * 60)]))])
    return books


def memory_exhaustion(check, setting):
    shim = os.environ.get("WORKBOOK_FAULT_SHIM")
    if not shim:
        raise SystemExit("memory_exhaustion needs the fault library in WORKBOOK_FAULT_SHIM")
    folder = setting.folder(memory_workbooks())
    trace = folder / "trace"
    for name in sorted(memory_workbooks()):
        path = folder / name
        plain = setting.probe_run("text", path, "utf-8")
        check.equal(f"{name}: read without faults", plain[0], 0)

        def failing(rule):
            trace.unlink(missing_ok=True)
            environment = dict(ENVIRONMENT, LD_PRELOAD=shim, PRICETRACK_FAULT=rule, PRICETRACK_FAULT_TRACE=str(trace))
            done = subprocess.run([setting.probe, "text", str(path), "utf-8"], capture_output=True, env=environment,
                                  timeout=120)
            return (done.returncode, done.stdout, done.stderr), trace.exists()

        failed = 0
        for nth in range(1, 5000):
            result, injected = failing(f"call=alloc,after={name},nth={nth}")
            if not injected:
                break
            # The C library's own buffer of standard output does without memory.
            if result != plain:
                failed += 1
                check.equal(f"{name}: allocation {nth} fails", (result[0], result[2]), (3, b"no memory\n"))
        check.equal(f"{name}: allocations failed", failed > 10, True)
        result, _ = failing(f"call=alloc,after={name},count=0")
        check.equal(f"{name}: no memory at all", (result[0], result[1], result[2]), (3, b"", b"no memory\n"))


CASES = {
    "zip_reader": zip_reader,
    "xml_reader": xml_reader,
    "handmade_workbooks": handmade_workbooks,
    "refused_workbooks": refused_workbooks,
    "libreoffice_workbooks": libreoffice_workbooks,
    "libreoffice_dates": libreoffice_dates,
    "memory_exhaustion": memory_exhaustion,
}


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in CASES:
        raise SystemExit(__doc__)
    case, tool, probe = argv[1], argv[2], argv[3]
    soffice = argv[4] if len(argv) == 5 else None
    check = Check()
    with tempfile.TemporaryDirectory(prefix="pricetrack-workbook-") as scratch:
        CASES[case](check, Setting(tool, probe, soffice, pathlib.Path(scratch)))
    return check.report(case)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
