#!/usr/bin/env python3
"""Writes one price-list sheet twice, as price.xls (Excel 97-2003, by the tests' own writer of
that format) and as price.xlsx (deflated, as spreadsheet programs save it), for the benchmark's
comparison of the two readers. The same arguments give the same bytes.

    gen_workbooks.py DIR ITEMS

An .xls sheet holds at most 65,536 rows, so ITEMS is cut to what fits with its category lines.
"""
import pathlib
import sys
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "workbook"))
import xls_fixtures as x  # noqa: E402

MAX_ROWS = 65536


def sheet_rows(items):
    rows = [["Прайс-лист"], [], ["Код", "Наименование", "Артикул", "Ед.", "Цена", "Остаток"]]
    made = 0
    category = 0
    while made < items and len(rows) < MAX_ROWS - 2:
        category += 1
        rows.append([f"{category % 100:02d}. Категория {category}"])
        for sub in range(1, 11):
            if made >= items or len(rows) >= MAX_ROWS - 1:
                break
            rows.append([f"{category % 100:02d}.{sub:02d} Подкатегория {category}.{sub}"])
            for _ in range(50):
                if made >= items or len(rows) >= MAX_ROWS:
                    break
                made += 1
                rows.append([("rk", 100000 + made), f"Товар {made} с описанием", f"А-{made % 977}", "шт",
                             float(10 + made % 9000) + 0.5, ("rk", made % 40)])
    return rows, made


def column_name(index):
    return "ABCDEF"[index]


def xlsx_bytes(rows):
    strings, index = [], {}
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for r, row in enumerate(rows, start=1):
        cells = []
        for c, value in enumerate(row):
            ref = f"{column_name(c)}{r}"
            if isinstance(value, tuple):
                value = value[1]
            if isinstance(value, str):
                if value not in index:
                    index[value] = len(strings)
                    strings.append(value)
                cells.append(f'<c r="{ref}" t="s"><v>{index[value]}</v></c>')
            elif value is not None:
                number = int(value) if float(value).is_integer() else value
                cells.append(f'<c r="{ref}"><v>{number}</v></c>')
        sheet.append(f'<row r="{r}">' + "".join(cells) + "</row>")
    sheet.append("</sheetData></worksheet>")
    shared = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
              f'count="{len(strings)}" uniqueCount="{len(strings)}">'
              + "".join(f"<si><t>{escape(s)}</t></si>" for s in strings) + "</sst>")
    main = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{main}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            f'xmlns:r="{main}"><sheets><sheet name="Прайс" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{main}/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{main}/sharedStrings" Target="sharedStrings.xml"/>'
            "</Relationships>",
        "xl/worksheets/sheet1.xml": "".join(sheet),
        "xl/sharedStrings.xml": shared,
    }
    return parts


def main(argv):
    folder, items = pathlib.Path(argv[1]), int(argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    rows, made = sheet_rows(items)
    (folder / "price.xls").write_bytes(x.compound_file([("Workbook", x.biff8_workbook([("Прайс", rows)]))]))
    with zipfile.ZipFile(folder / "price.xlsx", "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in xlsx_bytes(rows).items():
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text.encode("utf-8"))
    print(f"items={made} rows={len(rows)}")


if __name__ == "__main__":
    main(sys.argv)
