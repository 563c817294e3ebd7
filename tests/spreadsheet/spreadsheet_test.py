#!/usr/bin/env python3
"""Result tables as CSV readers and spreadsheets take them, and price lists as a spreadsheet
saves them. Each case runs the built tool in a fresh folder of its own and compares its output,
its exit code and the files it leaves.

    spreadsheet_test.py CASE TOOL README [SOFFICE]

  result_table_csv          names that hold double quotes through -o, -a and -c; the table read
                            back by Python's csv module must give one record per name
  libreoffice_export        a spreadsheet saved as CSV with the README's LibreOffice command, then
                            -o on it
  libreoffice_result_table  the same table opened by LibreOffice with the README's command
  report_workbook_xml       the README's month over the sample lists, then --report: the run log
                            files.log, and N.xlsx read by Python's zipfile and XML parser
  libreoffice_report_workbook  the same N.xlsx opened by LibreOffice: every sheet saved as CSV,
                            and as a flat spreadsheet whose row groups show the folding

The LibreOffice commands are taken from the README, so that what users are told to type is what
is tried; only the input file and a private LibreOffice profile in the scratch folder are put in.
"""

import csv
import datetime
import io
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile


def cp866(text):
    return text.encode("cp866")


def cp1251_lines(*lines):
    return "".join(line + "\n" for line in lines).encode("cp1251")


# The caller's locale and choice of message set stay out, as in the command-line cases, so that
# the tool writes its messages in CP866 and LibreOffice runs as on a bare machine.
ENVIRONMENT = {name: value for name, value in os.environ.items()
               if not name.startswith("LC_") and name not in ("LANG", "LANGUAGE", "PRICETRACK_CHARSET")}


def run_tool(tool, folder, *args):
    done = subprocess.run([tool, *args], cwd=folder, stdin=subprocess.DEVNULL, env=ENVIRONMENT,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def files_in(folder):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir()) if path.is_file()}


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected, encoding="cp866"):
        if got != expected:
            if isinstance(got, bytes) and isinstance(expected, bytes):
                got, expected = got.decode(encoding), expected.decode(encoding)
            self.failures.append(f"{what}:\n  got      {got!r}\n  expected {expected!r}")

    def tool_run(self, what, result, stdout, stderr=b""):
        self.equal(f"{what}: exit code", result[0], 0)
        self.equal(f"{what}: stdout", result[1], stdout)
        self.equal(f"{what}: stderr", result[2], stderr)

    def report(self, case):
        for failure in self.failures:
            print(failure, file=sys.stderr)
        print(f"{case}: {'failed' if self.failures else 'passed'}")
        return 1 if self.failures else 0


# Two weekly lists as a hand-kept or re-saved list holds them: the names with double quotes are
# not quoted, so the quotes reach the count files; inch marks, quoted brand names, a quote next
# to a comma, a comma alone. The second list lacks one subcategory.
HEADER = ("Прайс-лист;;;;;;;;", ";;;;;;;;",
          "Код;Наименование;Артикул;Ед.;Цена;Остаток;Склад;Срок;Примечание")
FIRST_LIST = cp1251_lines(
    *HEADER,
    '01. Трубы 1/2";;;;;;;;',
    '01.01 Краны "Люкс";;;;;;;;',
    "101;Кран;КР-1;шт;100;12;;;",
    '01.02 Кресло "Люкс, белое";;;;;;;;',
    "102;Кресло;КС-1;шт;900;5;;;",
    '01.12 ожидается партия";;;;;;;;',
    "103;Муфта;МФ-1;шт;10;7;;;",
    '"02. Столы, стулья";;;;;;;;',
    "201;Стул;СТ-1;шт;1500;3;;;",
    "03. Прочее;;;;;;;;",
    "301;Полка;ПЛ-1;шт;700;4;;;")
SECOND_LIST = cp1251_lines(
    *HEADER,
    '01. Трубы 1/2";;;;;;;;',
    '01.01 Краны "Люкс";;;;;;;;',
    "101;Кран;КР-1;шт;100;20;;;",
    '01.02 Кресло "Люкс, белое";;;;;;;;',
    "102;Кресло;КС-1;шт;900;6;;;",
    '"02. Столы, стулья";;;;;;;;',
    "201;Стул;СТ-1;шт;1500;3;;;",
    "03. Прочее;;;;;;;;",
    "301;Полка;ПЛ-1;шт;700;8;;;")
# One record per name, in the byte order of the names, the names as the price lists wrote them.
TABLE = [
    ['01. Трубы 1/2"', "24", "26"],
    ['01.01 Краны "Люкс"', "12", "20"],
    ['01.02 Кресло "Люкс, белое"', "5", "6"],
    ['01.12 ожидается партия"', "7", "0"],
    ["02. Столы, стулья", "3", "3"],
    ["03. Прочее", "4", "8"],
]


def make_result_table(check, tool, folder):
    """Runs the two lists through to 1.csv and returns its bytes."""
    (folder / "p1.csv").write_bytes(FIRST_LIST)
    (folder / "p2.csv").write_bytes(SECOND_LIST)
    # Names that end in a quote are what a quoted field broken by a line break gives as well, so
    # -o warns about them; here they are meant.
    for number, name, broken_names in ((1, "p1.csv", 4), (2, "p2.csv", 3)):
        check.tool_run(f"-o {name}", run_tool(tool, folder, "-o", name),
                       cp866(f'Обработка файла "{name}"...\nРезультат записан в файл: {number}.tdat\n'),
                       cp866("Предупреждение: имя категории или подкатегории оканчивается кавычкой или "
                             f'разделителем: {broken_names}, первое - строка 4: "01. Трубы 1/2""\n'
                             f'Подробности: pricetrack --check "{name}"\n'))
    for number in (1, 2):
        check.tool_run(f"-a {number}", run_tool(tool, folder, "-a", str(number)),
                       cp866(f"Обработка завершена. Результат записан в файл: {number}.adat\n"))
    check.tool_run("-c 1,2", run_tool(tool, folder, "-c", "1,2"),
                   cp866("Обработка завершена. Результат записан в файл: 1.csv\n"))
    check.equal("files left", sorted(files_in(folder)),
                ["1.adat", "1.csv", "1.tdat", "2.adat", "2.tdat", "files.dat", "files.dat.lock",
                 "files.log", "p1.csv", "p2.csv"])
    return (folder / "1.csv").read_bytes() if (folder / "1.csv").is_file() else b""


def result_table_csv(check, tool, folder, readme, soffice):
    table = make_result_table(check, tool, folder)
    try:
        records = list(csv.reader(io.StringIO(table.decode("cp1251"), newline=""), strict=True))
    except csv.Error as error:
        records = [f"not CSV: {error}"]
    check.equal("1.csv read by the csv module", records, TABLE)


def readme_command(readme, prefix, soffice, profile, input_name):
    """The README's command line that starts with `prefix`, to run on `input_name`."""
    lines = [line.strip() for line in readme.read_text(encoding="utf-8").splitlines()
             if line.strip().startswith(prefix)]
    if len(lines) != 1:
        raise SystemExit(f"{readme}: {len(lines)} lines start with {prefix!r}, expected one")
    words = shlex.split(lines[0])
    return [soffice, f"-env:UserInstallation={profile.as_uri()}", *words[1:-1], input_name]


def run_soffice(check, what, command, folder, output):
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, env=ENVIRONMENT,
                          capture_output=True, timeout=120)
    if done.returncode != 0 or not (folder / output).is_file():
        check.failures.append(f"{what}: {shlex.join(command)} gave {done.returncode} and no "
                              f"{output}\n{done.stdout.decode(errors='replace')}"
                              f"{done.stderr.decode(errors='replace')}")
        return False
    return True


def spreadsheet_rows(ods):
    """The rows of the first sheet of an .ods file as lists of cell texts, trailing empties cut."""
    table = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    text = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"

    def paragraph(element):
        parts = [element.text or ""]
        for child in element:
            if child.tag == text + "s":
                parts.append(" " * int(child.get(text + "c", "1")))
            else:
                parts.append(paragraph(child))
            parts.append(child.tail or "")
        return "".join(parts)

    content = ElementTree.fromstring(zipfile.ZipFile(ods).read("content.xml"))
    sheet = next(content.iter(table + "table"))
    rows = []
    for row in sheet.iter(table + "table-row"):
        cells = []
        for cell in row:
            if cell.tag not in (table + "table-cell", table + "covered-table-cell"):
                continue
            value = "\n".join(paragraph(p) for p in cell.iter(text + "p"))
            cells += [value] * int(cell.get(table + "number-columns-repeated", "1"))
        while cells and cells[-1] == "":
            cells.pop()
        rows += [cells] * int(row.get(table + "number-rows-repeated", "1"))
    while rows and not rows[-1]:
        rows.pop()
    return rows


def libreoffice_result_table(check, tool, folder, readme, soffice):
    make_result_table(check, tool, folder)
    command = readme_command(readme, "soffice --headless --infilter=", soffice,
                             folder.parent / "profile", "1.csv")
    if run_soffice(check, "opening 1.csv", command, folder, "1.ods"):
        check.equal("1.csv as LibreOffice reads it", spreadsheet_rows(folder / "1.ods"), TABLE)


# A supplier's sheet as an office program keeps it: a header above an empty row, a name with the
# separator and quotes in it, text and number quantities, one shown with decimals and thousands
# ("1,000.00", which would count as 100000 if saved as shown), a category with a comma, a
# two-line note after the quantity. Saved with the README's command it must count like the same
# list typed as plain CSV.
class ShownWithDecimals(int):
    pass


def cell(value):
    if isinstance(value, ShownWithDecimals):
        return (f'<table:table-cell table:style-name="decimals" office:value-type="float"'
                f' office:value="{value}"><text:p>{value:,.2f}</text:p></table:table-cell>')
    if isinstance(value, int):
        return f'<table:table-cell office:value-type="float" office:value="{value}"><text:p>{value}</text:p></table:table-cell>'
    if value == "":
        return "<table:table-cell/>"
    paragraphs = "".join(f"<text:p>{line}</text:p>" for line in value.split("\n"))
    return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'


SHEET_ROWS = [
    ['ООО "Уют-Дом"; опт'],
    ["Прайс-лист на 01.12.2026"],
    [],
    ["Код", "Наименование", "Артикул", "Ед.", "Цена, руб.", "Остаток", "Склад", "Срок поставки", "Примечание"],
    ["01. Мебель для гостиной"],
    ["01.01 Диваны"],
    [10234, 'Диван "Орион"; угловой', "ДВ-01", "шт", 24500, 12, "Основной"],
    [10235, "Диван-кровать", "ДВ-02", "шт", 31900, "3 шт", "Основной", "", "под заказ\nпосле 15.01"],
    ["01.02 Кресла"],
    [10301, "Кресло", "КР-01", "шт", 8900, ">10", "Основной"],
    ["02. Столы, стулья"],
    [20101, "Стул", "СТ-01", "шт", 1500, ShownWithDecimals(1000)],
]


def flat_spreadsheet(rows):
    body = "".join("<table:table-row>" + "".join(cell(value) for value in row) + "</table:table-row>"
                   for row in rows)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
            ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
            ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"'
            ' office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:automatic-styles><number:number-style style:name="two-places">'
            '<number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>'
            '</number:number-style><style:style style:name="decimals" style:family="table-cell"'
            ' style:data-style-name="two-places"/></office:automatic-styles>'
            '<office:body><office:spreadsheet><table:table table:name="Прайс">'
            f"{body}</table:table></office:spreadsheet></office:body></office:document>\n")


def libreoffice_export(check, tool, folder, readme, soffice):
    (folder / "price.fods").write_text(flat_spreadsheet(SHEET_ROWS), encoding="utf-8")
    command = readme_command(readme, "soffice --headless --convert-to 'csv:", soffice,
                             folder.parent / "profile", "price.fods")
    if not run_soffice(check, "saving price.fods", command, folder, "price.csv"):
        return
    saved = (folder / "price.csv").read_bytes()
    check.tool_run("-o price.csv", run_tool(tool, folder, "-o", "price.csv"),
                   cp866('Обработка файла "price.csv"...\nРезультат записан в файл: 1.tdat\n'))
    files = files_in(folder)
    check.equal("files left", sorted(files), ["1.tdat", "files.dat", "files.dat.lock", "files.log", "price.csv", "price.fods"])
    check.equal("1.tdat", files.get("1.tdat"), cp1251_lines(
        "01. Мебель для гостиной,25", "01.01 Диваны,15", "01.02 Кресла,10", '"02. Столы, стулья",1000'), "cp1251")
    check.equal("files.dat", files.get("files.dat"),
                b"last_temp_file 1\nlast_average_file 0\nlast_result_file 0\n")
    if check.failures:
        check.failures.append("price.csv as saved:\n" + saved.decode("cp1251", errors="replace"))


# The README's month: the four sample lists counted, averaged in pairs, combined, and drawn.
MONTH_LISTS = ("price_2026-11-02.csv", "price_2026-11-09.csv", "price_2026-11-16.csv", "price_2026-11-23.csv")
DASH = "\u2013"
MONTH_LABELS = [f"02.11{DASH}09.11.2026", f"16.11{DASH}23.11.2026"]
MONTH_PERIODS = [
    [MONTH_LABELS[0], "1.adat", "1.tdat", "price_2026-11-02.csv", "02.11.2026"],
    ["", "", "2.tdat", "price_2026-11-09.csv", "09.11.2026"],
    [MONTH_LABELS[1], "2.adat", "3.tdat", "price_2026-11-16.csv", "16.11.2026"],
    ["", "", "4.tdat", "price_2026-11-23.csv", "23.11.2026"],
]
PERIODS_HEADER = ["Период", "Файл средних", "Файл подсчёта", "Прайс-лист", "Дата прайс-листа"]


def run_month(check, tool, folder, readme):
    for name in MONTH_LISTS:
        (folder / name).write_bytes((readme.parent / "examples" / name).read_bytes())
    for args in ([["-o", name] for name in MONTH_LISTS] + [["-a", "1-2"], ["-a", "3-4"], ["-c", "1,2"]]):
        result = run_tool(tool, folder, *args)
        check.equal(f"{' '.join(args)}: exit code", result[0], 0)
        check.equal(f"{' '.join(args)}: stderr", result[2], b"")
    check.tool_run("--report", run_tool(tool, folder, "--report"),
                   cp866("Отчёт записан в файл: 1.html\nТаблица записана в файл: 1.xlsx\n"))
    log = (folder / "files.log").read_text(encoding="utf-8") if (folder / "files.log").is_file() else ""
    times = [line.split("\t", 1)[0] for line in log.splitlines()]
    for time in times:
        try:
            datetime.datetime.fromisoformat(time)
        except ValueError:
            check.failures.append(f"files.log: {time!r} is no ISO 8601 time")
    check.equal("files.log without its times", [line.split("\t")[1:] for line in log.splitlines()], [
        ["-o", "1.tdat", "price_2026-11-02.csv", "2026-11-02", "header"],
        ["-o", "2.tdat", "price_2026-11-09.csv", "2026-11-09", "header"],
        ["-o", "3.tdat", "price_2026-11-16.csv", "2026-11-16", "header"],
        ["-o", "4.tdat", "price_2026-11-23.csv", "2026-11-23", "header"],
        ["-a", "1.adat", "1.tdat", "2.tdat"],
        ["-a", "2.adat", "3.tdat", "4.tdat"],
        ["-c", "1.csv", "1.adat", "2.adat"],
        ["--report", "1.html", "1.csv"],
    ])
    return list(csv.reader(io.StringIO((folder / "1.csv").read_bytes().decode("cp1251"), newline="")))


def change_of(values):
    """The change from the first to the last figure, and in per cent rounded to a tenth."""
    figures = [value for value in values if value != 0]
    if len(figures) < 2:
        return None, None
    difference = figures[-1] - figures[0]
    tenths = (abs(difference) * 1000 * 2 + abs(figures[0])) // (2 * abs(figures[0]))
    return difference, (tenths if difference >= 0 else -tenths) / 1000


def expected_values_sheet(table):
    """The sheet "Остатки" as rows of (text or number or None), trailing empties cut."""
    rows = [["Название", *MONTH_LABELS, "Изменение", "%"]]
    for name, *values in table:
        numbers = [int(value) for value in values]
        difference, fraction = change_of(numbers)
        row = [name, *[number or None for number in numbers], difference, fraction]
        while row and row[-1] is None:
            row.pop()
        rows.append(row)
    return rows


def xlsx_sheets(path):
    """Each sheet of an .xlsx by name: its rows as lists of values, and the sheet's XML root."""
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    relationship = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
    archive = zipfile.ZipFile(path)
    if archive.testzip() is not None:
        raise ValueError("a member's CRC does not match")
    for name in archive.namelist():
        if name.endswith(".xml") or name.endswith(".rels"):
            ElementTree.fromstring(archive.read(name))  # every part is well-formed XML
    targets = {rel.get("Id"): rel.get("Target") for rel in
               ElementTree.fromstring(archive.read("xl/_rels/workbook.xml.rels"))}
    workbook = ElementTree.fromstring(archive.read("xl/workbook.xml"))
    sheets = {}
    for sheet in workbook.iter(main + "sheet"):
        root = ElementTree.fromstring(archive.read("xl/" + targets[sheet.get(relationship)]))
        rows = []
        for row in root.iter(main + "row"):
            cells = {}
            for cell in row.iter(main + "c"):
                column = "".join(c for c in cell.get("r") if c.isalpha())
                index = 0
                for letter in column:
                    index = index * 26 + ord(letter) - ord("A") + 1
                if cell.get("t") == "inlineStr":
                    value = "".join(t.text or "" for t in cell.iter(main + "t"))
                else:
                    text = cell.find(main + "v").text
                    value = float(text) if "." in text else int(text)
                cells[index - 1] = (value, cell.get("s", "0"), row.get("outlineLevel", "0"))
            rows.append(cells)
        sheets[sheet.get("name")] = (rows, root)
    styles = ElementTree.fromstring(archive.read("xl/styles.xml"))
    fonts = list(styles.find(main + "fonts"))
    bold_styles = {str(i) for i, xf in enumerate(styles.find(main + "cellXfs"))
                   if fonts[int(xf.get("fontId"))].find(main + "b") is not None}
    return sheets, bold_styles


def report_workbook_xml(check, tool, folder, readme, soffice):
    table = run_month(check, tool, folder, readme)
    try:
        sheets, bold_styles = xlsx_sheets(folder / "1.xlsx")
    except (OSError, KeyError, ValueError, zipfile.BadZipFile, ElementTree.ParseError) as error:
        check.failures.append(f"1.xlsx does not read: {error!r}")
        return
    check.equal("sheets", list(sheets), ["Остатки", "Периоды"])
    rows, root = sheets["Остатки"]
    values = [[cells[i][0] if i in cells else None for i in range(max(cells) + 1)] for cells in rows]
    check.equal("Остатки: values", values, expected_values_sheet(table))
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    pane = root.find(f"{main}sheetViews/{main}sheetView/{main}pane")
    check.equal("Остатки: frozen pane", None if pane is None else
                (pane.get("xSplit"), pane.get("ySplit"), pane.get("state")), ("1", "1", "frozen"))
    kinds = []
    for cells in rows[1:]:
        name = cells[0][0]
        kind = "category" if name[2:4] == ". " else "subcategory" if name[2] == "." else "other"
        bold = all(style in bold_styles for _, style, _ in cells.values())
        kinds.append((name, kind, bold, cells[0][2]))
    check.equal("Остатки: categories bold, subcategories one level down",
                [(name, bold, level) for name, _, bold, level in kinds],
                [(name, kind == "category", "1" if kind == "subcategory" else "0")
                 for name, kind, _, _ in kinds])
    check.equal("Остатки: header bold", all(style in bold_styles for _, style, _ in rows[0].values()), True)
    widths = {int(col.get("min")): float(col.get("width")) for col in root.iter(main + "col")}
    longest = max(len(name) for name, *_ in table)
    check.equal("Остатки: the names' column as wide as the longest name", widths.get(1, 0) >= longest, True)
    check.equal("Остатки: period columns as wide as their labels",
                all(widths.get(column, 0) >= len(MONTH_LABELS[0]) for column in (2, 3)), True)
    period_rows, _ = sheets["Периоды"]
    check.equal("Периоды", [[cells[i][0] if i in cells else "" for i in range(5)] for cells in period_rows],
                [PERIODS_HEADER] + [row for row in MONTH_PERIODS])


def libreoffice_report_workbook(check, tool, folder, readme, soffice):
    table = run_month(check, tool, folder, readme)
    profile = (folder.parent / "profile").as_uri()
    sheets = []
    for number in (1, 2):
        # The sheet of that number (the last field), in UTF-8, comma-separated, as stored rather
        # than as shown, into a folder of its own: the file is named after the sheet, which takes
        # a locale whose file names hold Cyrillic letters.
        command = [soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                   f"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,{number}",
                   "--outdir", f"sheet{number}", "1.xlsx"]
        done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                              env=dict(ENVIRONMENT, LC_ALL="C.UTF-8"), capture_output=True, timeout=120)
        saved = sorted((folder / f"sheet{number}").glob("*.csv")) if (folder / f"sheet{number}").is_dir() else []
        if done.returncode != 0 or len(saved) != 1:
            check.failures.append(f"saving sheet {number} of 1.xlsx: {shlex.join(command)} gave "
                                  f"{done.returncode} and {len(saved)} CSV files\n"
                                  f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
            return
        text = saved[0].read_text(encoding="utf-8")
        sheets.append(list(csv.reader(io.StringIO(text, newline=""))))
    sheet, periods = sheets
    expected = []
    for row in expected_values_sheet(table):
        cells = ["" if value is None else f"{value * 100:g}%" if isinstance(value, float) else str(value)
                 for value in row]
        expected.append(cells + [""] * (len(MONTH_LABELS) + 3 - len(cells)))
    check.equal("Остатки as LibreOffice reads it", sheet, expected)
    check.equal("Периоды as LibreOffice reads it", periods, [PERIODS_HEADER] + MONTH_PERIODS)
    command = [soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to", "fods", "1.xlsx"]
    if not run_soffice(check, "saving 1.xlsx as a flat spreadsheet", command, folder, "1.fods"):
        return
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    content = ElementTree.parse(folder / "1.fods").getroot()
    first = content.find(".//table:table", ns)
    grouped = [" ".join(p.text or "" for p in row.iter(f"{{{ns['text']}}}p"))
               for group in first.iter(f"{{{ns['table']}}}table-row-group")
               for row in group.iter(f"{{{ns['table']}}}table-row")]
    subcategories = [name for name, *_ in table if name[2] == "." and name[3].isdigit()]
    check.equal("the rows LibreOffice folds are the subcategories",
                [text.split(" ", 1)[0] for text in grouped if text],
                [name.split(" ", 1)[0] for name in subcategories])


CASES = {
    "result_table_csv": result_table_csv,
    "libreoffice_export": libreoffice_export,
    "libreoffice_result_table": libreoffice_result_table,
    "report_workbook_xml": report_workbook_xml,
    "libreoffice_report_workbook": libreoffice_report_workbook,
}


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in CASES:
        raise SystemExit(__doc__)
    case, tool, readme = argv[1], argv[2], pathlib.Path(argv[3])
    soffice = argv[4] if len(argv) == 5 else None
    check = Check()
    with tempfile.TemporaryDirectory(prefix="pricetrack-spreadsheet-") as scratch:
        folder = pathlib.Path(scratch) / "work"
        folder.mkdir()
        CASES[case](check, tool, folder, readme, soffice)
    return check.report(case)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
