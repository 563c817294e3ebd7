#!/usr/bin/env python3
"""The report page in a real browser: headless Chromium loads the page the built tool writes, and
the test looks at what it shows. Each case runs the tool in a fresh folder of its own.

    browser_test.py CASE TOOL EXAMPLES CHROMIUM

  sample_month    the README's month of use over the sample lists, then --report: the screenshot
                  is not blank and shows the charts' colours, the DOM holds every name of the
                  table and one line per category and subcategory, the console stays silent
  hostile_names   names that hold markup and script: the DOM holds them as text and no element
                  or handler of theirs; the same checks on a page that lets one through fail,
                  so that they are known to see what they look for
  printed         the sample month's page and a table of 24 periods printed to PDF: the text
                  of the PDF (pdftotext) holds every row of the table with every period's value
                  up to the newest, and each chart card's title on the page of its last line;
                  the wide table is printed on pages turned on their side
  large_table     a table of 2,000 names and 24 periods: the page loads, with every row

    browser_test.py printed TOOL EXAMPLES CHROMIUM PDFTOTEXT
"""

import csv
import html.parser
import io
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SECTION = re.compile(r"^\d\d\.(\d\d)? ")
# Colours of the first subcategory lines; the category lines are near black.
CHART_COLOURS = [(0x1F, 0x77, 0xB4), (0xFF, 0x7F, 0x0E), (0x2C, 0xA0, 0x2C)]


def run_tool(tool, folder, *args):
    done = subprocess.run([tool, *args], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def chromium(browser, folder, page, *mode):
    """Runs headless Chromium on the page with a profile of its own; gives its standard output
    and the console messages it logged."""
    profile = folder / "chromium-profile"
    done = subprocess.run(
        [browser, "--headless", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
         "--no-first-run", "--enable-logging=stderr", "--v=0", *mode, page.as_uri()],
        cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    console = [line for line in done.stderr.decode("utf-8", "replace").splitlines()
               if ":CONSOLE" in line]
    return done.returncode, done.stdout.decode("utf-8"), console


class Dom(html.parser.HTMLParser):
    """What the checks need of a page: its elements and attributes, the text of the name cells
    of the table, and the chart lines."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.handlers = []
        self.row_names = []
        self.lines = []
        self._in_name = False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.tags.append(tag)
        self.handlers += [name for name, _ in attrs if name.startswith("on")]
        classes = (attributes.get("class") or "").split()
        if tag == "th" and "n" in classes and self._row_open:
            self._in_name = True
            self.row_names.append("")
        if tag == "span" and "ren" in classes:
            self._in_mark = True
        if tag == "tr":
            self._row_open = attributes.get("id", "").startswith("row-")
        if tag == "path" and "ln" in classes:
            self.lines.append(attributes.get("data-row"))

    _row_open = False
    _in_mark = False  # the other name of a renamed category, shown under the name

    def handle_endtag(self, tag):
        if tag == "th":
            self._in_name = False
        if tag == "span":
            self._in_mark = False

    def handle_data(self, data):
        if self._in_name and not self._in_mark:
            self.row_names[-1] += data


def table_names(path, encoding):
    """The names of a result table as a CSV reader takes them, decoded."""
    text = path.read_bytes().decode(encoding)
    return [record[0] for record in csv.reader(io.StringIO(text, newline=""))]


def png_pixels(path):
    """The RGB pixels of an 8-bit, non-interlaced RGB or RGBA PNG, as Chromium writes them."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    previous = bytearray(stride)
    pixels = []
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                a, b, c = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                line[i] = (line[i] + (left if a <= b and a <= c else up if b <= c else corner)) & 0xFF
        pixels += [tuple(line[i:i + 3]) for i in range(0, stride, channels)]
        previous = line
    return pixels


class Check:
    def __init__(self):
        self.failures = []

    def that(self, what, holds, detail=""):
        if not holds:
            self.failures.append(f"{what}{': ' + detail if detail else ''}")

    def page_shows_names_safely(self, what, dom, names):
        self.that(f"{what}: no script element", "script" not in dom.tags)
        self.that(f"{what}: no element from a name", not {"img", "b"} & set(dom.tags),
                  str(sorted(set(dom.tags))))
        self.that(f"{what}: no event handler", not dom.handlers, str(dom.handlers))
        self.that(f"{what}: every name of the table, in its order, as text", dom.row_names == names,
                  f"\n  got      {dom.row_names!r}\n  expected {names!r}")

    def console_silent(self, what, console):
        self.that(f"{what}: nothing on the console", not console, "\n  ".join(console))

    def report(self, case):
        for failure in self.failures:
            print(failure, file=sys.stderr)
        print(f"{case}: {'failed' if self.failures else 'passed'}")
        return 1 if self.failures else 0


def make_sample_month(check, tool, examples, folder):
    """The README's month over the sample lists, then --report: gives the page."""
    for price_list in sorted(examples.glob("price_*.csv")):
        shutil.copy(price_list, folder)
    for args in ([["-o", p.name] for p in sorted(folder.glob("price_*.csv"))] +
                 [["-a", "1-2"], ["-a", "3-4"], ["-c", "1,2"]]):
        code, _, err = run_tool(tool, folder, *args)
        check.that(f"{' '.join(args)}: exit code 0", code == 0, err.decode("cp866", "replace"))
    result = run_tool(tool, folder, "--report")
    check.that("--report: exit code, output", result[:2] == (0, "Отчёт записан в файл: 1.html\nТаблица записана в файл: 1.xlsx\n".encode("cp866")),
               repr(result))
    return folder / "1.html"


def sample_month(tool, examples, browser, folder):
    check = Check()
    page = make_sample_month(check, tool, examples, folder)
    code, dom_text, console = chromium(browser, folder, page, "--dump-dom")
    check.that("--dump-dom: exit code 0", code == 0)
    check.console_silent("loading the page", console)
    dom = Dom(dom_text)
    names = table_names(folder / "1.csv", "cp1251")
    check.page_shows_names_safely("sample page", dom, names)
    for label in ("<th>02.11–09.11.2026</th>", "<th>16.11–23.11.2026</th>", "с 02.11–09.11 по 16.11–23.11"):
        check.that(f"the periods named by the lists' dates: {label}", label in dom_text)
    sections = [str(row + 1) for row, name in enumerate(names) if SECTION.match(name)]
    check.that("one line per category and subcategory, in no chart twice",
               sorted(dom.lines, key=int) == sections, f"{dom.lines} against {sections}")

    shot = folder / "shot.png"
    code, _, console = chromium(browser, folder, page, "--window-size=1300,1100", f"--screenshot={shot}")
    check.that("--screenshot: exit code 0 and a file", code == 0 and shot.exists())
    check.console_silent("the screenshot's load", console)
    if shot.exists():
        pixels = png_pixels(shot)
        background = sum(1 for p in pixels if p == (255, 255, 255))
        check.that("the screenshot is not blank", len(pixels) - background > len(pixels) // 50,
                   f"{len(pixels) - background} of {len(pixels)} pixels drawn")
        for colour in CHART_COLOURS:
            check.that(f"the charts' colour #{bytes(colour).hex()} shows", colour in set(pixels))
        # At 1300 pixels the cards stand two a row: the charts' colours in the right half too.
        right_half = {p for i, p in enumerate(pixels) if i % 1300 > 700}
        check.that("two chart cards a row at 1300 pixels", CHART_COLOURS[0] in right_half)
    return check.report("sample_month")


# The script in them calls a function that does not exist, so that a name that ran would show as
# an error on the console (an alert would stop the headless browser instead).
HOSTILE = [
    '01. <img src=x onerror="pwned(1)"> & <b>жирно</b>',
    "01.01 </title><script>pwned(2)</script>",
    "01.02 \"'><svg onload=pwned(3)>",
    "10234 <!-- <style>body{display:none}</style>",
]


def hostile_names(tool, examples, browser, folder):
    check = Check()
    rows = "".join(('"' + name.replace('"', '""') + '"' if any(c in name for c in ',"') else name) +
                   ",5,0,7\n" for name in HOSTILE)
    (folder / "1.csv").write_bytes(rows.encode("utf-8"))
    result = run_tool(tool, folder, "--report", "1")
    check.that("--report 1: exit code 0", result[0] == 0, repr(result))
    code, dom_text, console = chromium(browser, folder, folder / "1.html", "--dump-dom")
    check.that("--dump-dom: exit code 0", code == 0)
    check.console_silent("loading the page", console)
    check.page_shows_names_safely("page of hostile names", Dom(dom_text), HOSTILE)
    check.that("the sections of those names get their lines", sorted(Dom(dom_text).lines) == ["1", "2", "3"],
               str(Dom(dom_text).lines))

    # A page that lets the names through unescaped must fail every one of those checks.
    leaky = folder / "leaky.html"
    leaky.write_text("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table>" +
                     "".join(f'<tr id="row-{i + 1}"><th class="n">{name}</th></tr>'
                             for i, name in enumerate(HOSTILE)) + "</table></body></html>",
                     encoding="utf-8")
    _, leaky_dom, leaky_console = chromium(browser, folder, leaky, "--dump-dom")
    control = Check()
    control.console_silent("leaky", leaky_console)
    control.page_shows_names_safely("leaky", Dom(leaky_dom), HOSTILE)
    check.that("the checks see a leaky page", len(control.failures) == 5, "\n  ".join(control.failures))
    return check.report("hostile_names")


def shown(value):
    """A figure as the page writes it: a true minus, digits in threes once there are five."""
    digits = str(abs(value))
    if len(digits) >= 5:
        digits = "\u00a0".join(digits[max(0, i - 3):i] for i in range(len(digits), 0, -3)[::-1])
    return ("\u2212" if value < 0 else "") + digits


def table_rows(path, encoding):
    """The rows of a result table: each name with its values, as a CSV reader takes them."""
    text = path.read_bytes().decode(encoding)
    return [(record[0], [int(v or 0) for v in record[1:]])
            for record in csv.reader(io.StringIO(text, newline=""))]


def chart_cards(rows):
    """Each card's title and the name of its last line: one card per category number."""
    cards = {}
    for name, _ in rows:
        match = SECTION.match(name)
        if not match:
            continue
        card = cards.setdefault(name[:2], {"categories": [], "last": None})
        if match.group(1) is None:
            card["categories"].append(name)
        card["last"] = name
    return [(" / ".join(c["categories"]) or f"Категория {number}", c["last"]) for number, c in cards.items()]


def words(text):
    return " ".join(text.replace("\u00a0", " ").split())


def check_printed_rows(check, what, layout_pages, rows):
    """Every row of the table, on the first line of its name, ends with all its values up to
    the newest: a figure cut at the page's edge would not read the same."""
    lines = [line for page in layout_pages for line in page.splitlines()]
    heading = next((i for i, line in enumerate(lines) if line.strip() == "Все строки"), None)
    check.that(f"{what}: the table's heading printed", heading is not None)
    cursor = heading + 1 if heading is not None else len(lines)
    for name, values in rows:
        head = " ".join(name.split()[:2])
        found = next((i for i in range(cursor, len(lines)) if words(lines[i]).startswith(head)), None)
        if found is None:
            check.that(f"{what}: row {name!r} printed", False)
            continue
        expected = words(" ".join(shown(v) for v in values)).split()
        got = words(lines[found]).split()
        check.that(f"{what}: row {name!r} with every value to the newest", got[-len(expected):] == expected,
                   f"{got} against {expected}")
        cursor = found + 1


def check_printed_cards(check, what, plain_pages, rows, newest_label):
    """Each card's title on the page of its last line, with its chart's newest period between."""
    pages = [words(page) for page in plain_pages]
    page, position = next(((i, p.find("Категории")) for i, p in enumerate(pages) if "Категории" in p), (0, 0))
    for title, last in chart_cards(rows):
        while page < len(pages) and pages[page].find(title, position) < 0:
            page, position = page + 1, 0
        if page == len(pages):
            check.that(f"{what}: card {title!r} printed", False)
            return
        start = pages[page].find(title, position) + len(title)
        end = pages[page].find(last, start)
        between = pages[page][start:end].split() if end >= 0 else []
        check.that(f"{what}: card {title!r} on one page with its chart", end >= 0 and newest_label in between,
                   f"page {page + 1}")
        position = max(end, start)


def print_page(check, browser, folder, page, pdftotext):
    pdf = folder / (page.stem + ".pdf")
    code, _, console = chromium(browser, folder, page, "--no-pdf-header-footer", f"--print-to-pdf={pdf}")
    check.that(f"{page.name}: printed to PDF", code == 0 and pdf.exists())
    check.console_silent(f"{page.name}: printing", console)
    texts = []
    for mode in (["-layout"], []):
        done = subprocess.run([pdftotext, *mode, str(pdf), "-"], capture_output=True, timeout=120)
        texts.append(done.stdout.decode("utf-8").split("\f"))
    info = subprocess.run([str(pathlib.Path(pdftotext).with_name("pdfinfo")), "-f", "1", "-l", "9999", str(pdf)],
                          capture_output=True, timeout=60).stdout.decode()
    sizes = [tuple(float(n) for n in m) for m in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info)]
    return texts[0], texts[1], sizes


def wide_table(path, names, periods, seed):
    """A result table of `names` rows in categories of nineteen subcategories, with figures of up
    to four digits over `periods` periods; the newest figures differ from the row before."""
    lines, state = [], seed
    for row in range(names):
        category, sub = divmod(row, 20)
        name = (f"{category % 100:02d}. Категория {category}" if sub == 0
                else f"{category % 100:02d}.{sub:02d} Подкатегория {category}.{sub}")
        values = []
        for _ in range(periods):
            state = (state * 1103515245 + 12345) % 2 ** 31
            values.append(state % (9000 if sub == 0 else 900) if state % 7 else 0)
        values[-1] = 997 if row == 3 else values[-1]
        lines.append(name + "," + ",".join(map(str, values)))
    path.write_bytes(("\n".join(lines) + "\n").encode("cp1251"))


def printed(tool, examples, browser, folder, pdftotext):
    check = Check()
    page = make_sample_month(check, tool, examples, folder)
    layout, plain, sizes = print_page(check, browser, folder, page, pdftotext)
    rows = table_rows(folder / "1.csv", "cp1251")
    check_printed_rows(check, "sample month", layout, rows)
    # The newest period is named by the dates of the lists behind it, as the run log says.
    check_printed_cards(check, "sample month", plain, rows, "16.11–23.11.2026")

    wide = folder / "wide"
    wide.mkdir()
    wide_table(wide / "7.csv", 60, 24, 7)
    result = run_tool(tool, wide, "--report", "7")
    check.that("--report 7: exit code 0", result[0] == 0, repr(result))
    layout, plain, sizes = print_page(check, browser, wide, wide / "7.html", pdftotext)
    rows = table_rows(wide / "7.csv", "cp1251")
    check_printed_rows(check, "24 periods", layout, rows)
    check_printed_cards(check, "24 periods", plain, rows, "24")
    table_page = next((i for i, text in enumerate(layout) if "Все строки" in text), None)
    check.that("24 periods: the table on pages on their side",
               table_page is not None and all(w > h for w, h in sizes[table_page:]), str(sizes))
    check.that("24 periods: the charts on upright pages", sizes and sizes[0][0] < sizes[0][1], str(sizes))
    return check.report("printed")


def large_table(tool, examples, browser, folder):
    check = Check()
    wide_table(folder / "1.csv", 2000, 24, 11)
    result = run_tool(tool, folder, "--report", "1")
    check.that("--report 1: exit code 0", result[0] == 0, repr(result))
    started = time.monotonic()
    code, dom_text, console = chromium(browser, folder, folder / "1.html", "--dump-dom")
    print(f"2000 x 24: the page of {(folder / '1.html').stat().st_size / 1e6:.1f} MB loaded in "
          f"{time.monotonic() - started:.1f} s")
    check.that("--dump-dom: exit code 0", code == 0)
    check.console_silent("loading the page", console)
    dom = Dom(dom_text)
    check.that("every row in the page", len(dom.row_names) == 2000, str(len(dom.row_names)))
    return check.report("large_table")


def main():
    case, tool, examples, browser = sys.argv[1:5]
    cases = {"sample_month": sample_month, "hostile_names": hostile_names, "printed": printed,
             "large_table": large_table}
    with tempfile.TemporaryDirectory(prefix="pricetrack-browser-") as folder:
        return cases[case](tool, pathlib.Path(examples), browser, pathlib.Path(folder), *sys.argv[5:])


if __name__ == "__main__":
    sys.exit(main())
