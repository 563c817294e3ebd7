#!/usr/bin/env python3
"""Price lists saved as .xls, read by the tool and checked against an independent reading of
the same sheet. Each run of the tool is in a fresh folder of its own.

    xls_test.py CASE TOOL SOFFICE

  same_as_xlsx        sheets written by LibreOffice from flat-ODF sources, saved as .xls
                      ("MS Excel 97") and as .xlsx: -o gives the same output and the same
                      count file for both, in Windows-1251 and in UTF-8 names
  same_as_libreoffice workbooks written byte by byte (xls_fixtures: BIFF5 in Windows-1251,
                      records cut by CONTINUE records, the mini stream, scattered sectors, an
                      allocation table longer than the header's list): -o on the .xls gives
                      the count file of -o on the CSV that LibreOffice saves from it with the
                      README's command
"""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "spreadsheet"))
import spreadsheet_test as spreadsheet  # noqa: E402
import xls_fixtures as x  # noqa: E402

README_CSV = "csv:Text - txt - csv (StarCalc):59,34,34,1,,0,false,true,false"


def fods_cell(value):
    if value is None or value == "":
        return "<table:table-cell/>"
    if isinstance(value, tuple):
        kind = value[0]
        if kind == "date":
            return (f'<table:table-cell table:style-name="date" office:value-type="date" '
                    f'office:date-value="{value[1]}"><text:p>{value[1]}</text:p></table:table-cell>')
        if kind == "formula":
            return (f'<table:table-cell table:formula="{escape(value[1])}" office:value-type="float" '
                    f'office:value="{value[2]}"><text:p>{value[2]}</text:p></table:table-cell>')
        if kind == "bool":
            text = "TRUE" if value[1] else "FALSE"
            return (f'<table:table-cell office:value-type="boolean" office:boolean-value='
                    f'"{str(value[1]).lower()}"><text:p>{text}</text:p></table:table-cell>')
        if kind == "span":  # text over this cell and the next `value[2] - 1` columns
            return (f'<table:table-cell table:number-columns-spanned="{value[2]}" '
                    f'office:value-type="string"><text:p>{escape(value[1])}</text:p>'
                    f'</table:table-cell>' + "<table:covered-table-cell/>" * (value[2] - 1))
        if kind == "percent":
            return (f'<table:table-cell table:style-name="percent" office:value-type="percentage" '
                    f'office:value="{value[1]}"><text:p>{value[1]}</text:p></table:table-cell>')
        raise ValueError(kind)
    if isinstance(value, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{value}">'
                f'<text:p>{value}</text:p></table:table-cell>')
    paragraphs = "".join(f"<text:p>{escape(line)}</text:p>" for line in value.split("\n"))
    return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'


def flat_workbook(sheets):
    """A flat ODF spreadsheet; a sheet is (name, rows, options) with options "hidden" and
    "hidden_columns" (0 is A)."""
    tables = []
    for name, rows, options in sheets:
        width = max((len(row) for row in rows), default=1)
        hidden = set(options.get("hidden_columns", ()))
        collapsed = ' table:style-name="hiddencol" table:visibility="collapse"'
        columns = "".join(f'<table:table-column{collapsed if c in hidden else ""}/>'
                          for c in range(width))
        body = "".join("<table:table-row>" + "".join(fods_cell(v) for v in row)
                       + "</table:table-row>" for row in rows)
        style = ' table:style-name="hiddentable"' if options.get("hidden") else ""
        tables.append(f'<table:table table:name="{escape(name)}"{style}>{columns}{body}</table:table>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            ' xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"'
            ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
            ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
            ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
            ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"'
            ' office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:automatic-styles>'
            '<number:date-style style:name="dmy"><number:day number:style="long"/><number:text>.'
            '</number:text><number:month number:style="long"/><number:text>.</number:text>'
            '<number:year number:style="long"/></number:date-style>'
            '<number:percentage-style style:name="pct"><number:number number:decimal-places="0" '
            'number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>'
            '<style:style style:name="date" style:family="table-cell" style:data-style-name="dmy"/>'
            '<style:style style:name="percent" style:family="table-cell" style:data-style-name="pct"/>'
            '<style:style style:name="col" style:family="table-column"><style:table-column-properties'
            ' style:column-width="2cm"/></style:style>'
            '<style:style style:name="hiddencol" style:family="table-column">'
            '<style:table-column-properties style:column-width="2cm"/></style:style>'
            '<style:style style:name="hiddentable" style:family="table">'
            '<style:table-properties table:display="false"/></style:style>'
            '</office:automatic-styles><office:body><office:spreadsheet>'
            + "".join(tables) + "</office:spreadsheet></office:body></office:document>\n")


HEAD = [["Прайс-лист"], [], ["Код", "Наименование", "Артикул", "Ед.", "Цена", "Остаток", "Дата"]]

# Values of every kind the reader turns into text: dates, formulas, booleans, percents, a merged
# area, a text in the quantity column, a number with a fraction.
KINDS_ROWS = HEAD + [
    ["01. Мебель"],
    ["01.01 Диваны"],
    [101, "Диван", "ДВ-01", "шт", 24500, 12, ("date", "2026-12-01")],
    [102, ("span", "Диван угловой; большой", 2), "шт", ("formula", "of:=2*3", 6), ("formula", "of:=[.E7]+1", 7)],
    [103, "Пуф", ("bool", True), "шт", 12.75, "3 шт", ("percent", 0.25)],
    ["01.02 Кресла"],
    [104, "Кресло", ("bool", False), "шт", 8900, 1000.5],
    ['"02. Столы, стулья"'],
    [201, 'Стул "Венский"', "СТ-01", "шт", 1500, 44],
]

# Enough distinct names that the shared strings fill more than one record, and one name longer
# than a record itself.
LONG_NAME = "03. " + "Очень длинное имя категории " * 330
MANY_ROWS = HEAD + [["01. Товары"]] + [
    [1000 + i, f"Товар номер {i} с длинным названием", f"АРТ-{i}", "шт", 10 + i, i % 7]
    for i in range(400)] + [[LONG_NAME], [9999, "Последний", "П-1", "шт", 1, 5]]

SOURCES = {
    "export": [("Прайс", spreadsheet.SHEET_ROWS, {})],
    "kinds": [("Обложка", [["ООО Уют"], ["Прайс на втором листе"]], {}),
              ("Прайс", KINDS_ROWS, {"hidden_columns": [2]}),
              ("Архив", KINDS_ROWS[:6], {"hidden": True})],
    "many": [("Прайс", MANY_ROWS, {})],
}


def environment(names=None):
    env = dict(spreadsheet.ENVIRONMENT)
    if names:
        env["PRICETRACK_NAMES"] = names
    return env


def run_in_fresh_folder(tool, scratch, source, word, env):
    folder = pathlib.Path(tempfile.mkdtemp(dir=scratch))
    (folder / source.name).write_bytes(source.read_bytes())
    done = subprocess.run([tool, "-o", word], cwd=folder, stdin=subprocess.DEVNULL, env=env,
                          capture_output=True, timeout=120)
    count = folder / "1.tdat"
    return done.returncode, done.stdout, done.stderr, count.read_bytes() if count.exists() else None


def soffice_convert(check, soffice, scratch, target, sources):
    command = [soffice, f"-env:UserInstallation={(scratch / 'profile').as_uri()}", "--headless",
               "--convert-to", target, *[s.name for s in sources]]
    done = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL,
                          env=spreadsheet.ENVIRONMENT, capture_output=True, timeout=300)
    if done.returncode != 0:
        check.failures.append(f"{shlex.join(command)} gave {done.returncode}\n"
                              f"{done.stderr.decode(errors='replace')}")


def compare_runs(check, what, tool, scratch, first, second, env):
    a = run_in_fresh_folder(tool, scratch, first, first.name, env)
    b = run_in_fresh_folder(tool, scratch, second, second.name, env)
    same_name = lambda out: out.replace(second.name.encode(), first.name.encode())  # noqa: E731
    check.equal(f"{what}: exit code", a[0], b[0])
    check.equal(f"{what}: stdout", a[1], same_name(b[1]))
    check.equal(f"{what}: stderr", a[2], same_name(b[2]))
    check.equal(f"{what}: count file", a[3], b[3], "cp1251" if "UTF" not in what else "utf-8")
    if a[3] is None:
        check.failures.append(f"{what}: no count file\n{a[1].decode('cp866', errors='replace')}")


def same_as_xlsx(check, tool, scratch, soffice):
    sources = []
    for name, sheets in SOURCES.items():
        path = scratch / f"{name}.fods"
        path.write_text(flat_workbook(sheets), encoding="utf-8")
        sources.append(path)
    soffice_convert(check, soffice, scratch, "xls:MS Excel 97", sources)
    soffice_convert(check, soffice, scratch, "xlsx:Calc MS Excel 2007 XML", sources)
    for source in sources:
        xls, xlsx = source.with_suffix(".xls"), source.with_suffix(".xlsx")
        if not (xls.exists() and xlsx.exists()):
            check.failures.append(f"LibreOffice saved no {xls.name} or {xlsx.name}")
            continue
        for names in (None, "UTF-8"):
            compare_runs(check, f"{source.stem} in {names or 'Windows-1251'}", tool, scratch,
                         xls, xlsx, environment(names))


def handmade_workbooks():
    rows = [list(r) for r in KINDS_ROWS]
    plain = [[c if not isinstance(c, tuple) else None for c in row] for row in rows]
    plain[5] = [("rk", 101), "Диван", ("label", "ДВ-01"), "шт", ("rk100", 245.5), ("rk", 12)]
    plain[6] = [102.0, ("rstring", "Диван угловой"), None, "шт", ("formula", 6.0), ("formula_str", "7 шт")]
    plain[7] = [("mulrk", [103, 1]), None, "П-1", "шт", 12.75, ("error", 7)]
    many = [[c for c in row] for row in MANY_ROWS]
    sheets = [("Прайс", plain + many[3:])]
    big = x.biff8_workbook(sheets)
    return {
        "biff8_short_records": x.compound_file([("Workbook", x.biff8_workbook(sheets, sst_limit=97))]),
        "biff8_rich_strings": x.compound_file([("Workbook", x.biff8_workbook(sheets, rich=True, sst_limit=500))]),
        "biff8_mini_stream": x.compound_file([("Workbook", x.biff8_workbook([("Прайс", plain)]))]),
        "biff8_scattered": x.compound_file([("Workbook", big)], scatter=True),
        "biff8_long_allocation_table": x.compound_file([("Workbook", big)], fat_padding=14000),
        "biff5_windows_1251": x.compound_file([("Book", x.biff5_workbook(
            [("Прайс", plain + many[3:-2]), ("Обложка", [["ООО Уют"]])]))]),
    }


def same_as_libreoffice(check, tool, scratch, soffice):
    workbooks = []
    for name, data in handmade_workbooks().items():
        path = scratch / f"{name}.xls"
        path.write_bytes(data)
        workbooks.append(path)
    soffice_convert(check, soffice, scratch, README_CSV, workbooks)
    for workbook in workbooks:
        csv = workbook.with_suffix(".csv")
        if not csv.exists():
            check.failures.append(f"LibreOffice saved no {csv.name}")
            continue
        a = run_in_fresh_folder(tool, scratch, workbook, workbook.name + "#Прайс", environment())
        b = run_in_fresh_folder(tool, scratch, csv, csv.name, environment())
        check.equal(f"{workbook.stem}: exit code", a[0], 0)
        check.equal(f"{workbook.stem}: count file", a[3], b[3], "cp1251")


CASES = {"same_as_xlsx": same_as_xlsx, "same_as_libreoffice": same_as_libreoffice}


def main(argv):
    if len(argv) != 4 or argv[1] not in CASES:
        raise SystemExit(__doc__)
    check = spreadsheet.Check()
    with tempfile.TemporaryDirectory(prefix="pricetrack-xls-") as scratch:
        CASES[argv[1]](check, argv[2], pathlib.Path(scratch), argv[3])
    return check.report(argv[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
