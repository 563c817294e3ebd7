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
        if tag == "tr":
            self._row_open = attributes.get("id", "").startswith("row-")
        if tag == "path" and "ln" in classes:
            self.lines.append(attributes.get("data-row"))

    _row_open = False

    def handle_endtag(self, tag):
        if tag == "th":
            self._in_name = False

    def handle_data(self, data):
        if self._in_name:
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


def sample_month(tool, examples, browser, folder):
    check = Check()
    for price_list in sorted(examples.glob("price_*.csv")):
        shutil.copy(price_list, folder)
    for args in ([["-o", p.name] for p in sorted(folder.glob("price_*.csv"))] +
                 [["-a", "1-2"], ["-a", "3-4"], ["-c", "1,2"]]):
        code, _, err = run_tool(tool, folder, *args)
        check.that(f"{' '.join(args)}: exit code 0", code == 0, err.decode("cp866", "replace"))
    result = run_tool(tool, folder, "--report")
    check.that("--report: exit code, output", result[:2] == (0, "Отчёт записан в файл: 1.html\nТаблица записана в файл: 1.xlsx\n".encode("cp866")),
               repr(result))
    page = folder / "1.html"

    code, dom_text, console = chromium(browser, folder, page, "--dump-dom")
    check.that("--dump-dom: exit code 0", code == 0)
    check.console_silent("loading the page", console)
    dom = Dom(dom_text)
    names = table_names(folder / "1.csv", "cp1251")
    check.page_shows_names_safely("sample page", dom, names)
    sections = [str(row + 1) for row, name in enumerate(names) if SECTION.match(name)]
    check.that("one line per category and subcategory, in no chart twice",
               sorted(dom.lines, key=int) == sections, f"{dom.lines} against {sections}")

    shot = folder / "shot.png"
    code, _, console = chromium(browser, folder, page, "--window-size=1000,1100", f"--screenshot={shot}")
    check.that("--screenshot: exit code 0 and a file", code == 0 and shot.exists())
    check.console_silent("the screenshot's load", console)
    if shot.exists():
        pixels = png_pixels(shot)
        background = sum(1 for p in pixels if p == (255, 255, 255))
        check.that("the screenshot is not blank", len(pixels) - background > len(pixels) // 50,
                   f"{len(pixels) - background} of {len(pixels)} pixels drawn")
        for colour in CHART_COLOURS:
            check.that(f"the charts' colour #{bytes(colour).hex()} shows", colour in set(pixels))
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


def main():
    case, tool, examples, browser = sys.argv[1:5]
    cases = {"sample_month": sample_month, "hostile_names": hostile_names}
    with tempfile.TemporaryDirectory(prefix="pricetrack-browser-") as folder:
        return cases[case](tool, pathlib.Path(examples), browser, pathlib.Path(folder))


if __name__ == "__main__":
    sys.exit(main())
