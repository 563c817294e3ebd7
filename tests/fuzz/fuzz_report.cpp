// A result table drawn by --report. The first input byte picks the names' character set (as
// they come, or named in PRICETRACK_CHARSET), the rest is the table. Whatever the names hold,
// the page must be well-formed UTF-8, made only of the tags and attributes the page itself
// writes, with no text that markup could be read from, and with one table row per line.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "report/create_report.h"

namespace {

constexpr const char* charsets[] = {nullptr, "KOI8-R", "UTF-8"};

constexpr std::string_view tags[] = {
    "!DOCTYPE", "html", "head", "meta", "title", "style", "body", "h1", "h2", "p", "div",
    "section", "ol", "li", "span", "figure", "figcaption", "svg", "line", "text", "path", "ul",
    "i", "table", "colgroup", "col", "thead", "tr", "th", "td"};
constexpr std::string_view attributes[] = {
    "lang", "charset", "http-equiv", "content", "name", "class", "id", "data-row", "stroke", "d",
    "x", "y", "x1", "x2", "y1", "y2", "viewBox", "width", "height", "role", "text-anchor",
    "transform", "style", "preserveAspectRatio", "aria-labelledby"};

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&words)[N]) {
  for (const std::string_view known : words) {
    if (word == known) return true;
  }
  return false;
}

// Well-formed UTF-8 by the table of RFC 3629, worked out here on its own.
bool well_formed_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[k])); };
    const unsigned lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    unsigned code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A tag: its name, then attributes written name="value" with no quote or angle bracket in the
// value; a style element's text holds the one style sheet, which names never reach.
void check_tag(std::string_view tag) {
  if (tag.starts_with('/')) tag.remove_prefix(1);
  if (tag.ends_with('/')) tag.remove_suffix(1);
  const std::size_t name_end = std::min(tag.find(' '), tag.size());
  if (!one_of(tag.substr(0, name_end), tags)) fuzz::fail("a tag the page does not write: " + std::string(tag));
  tag.remove_prefix(name_end);
  if (tag.starts_with(" html")) return;  // <!DOCTYPE html>
  while (!tag.empty()) {
    if (tag.front() != ' ') fuzz::fail("a broken tag: " + std::string(tag));
    const std::size_t equals = tag.find("=\"");
    if (equals == std::string_view::npos) fuzz::fail("an attribute without a value: " + std::string(tag));
    if (!one_of(tag.substr(1, equals - 1), attributes)) fuzz::fail("an attribute the page does not write: " + std::string(tag));
    const std::size_t closing = tag.find('"', equals + 2);
    if (closing == std::string_view::npos) fuzz::fail("an attribute value left open");
    tag.remove_prefix(closing + 1);
  }
}

void check_markup(std::string_view page) {
  std::size_t position = 0;
  while ((position = page.find('<', position)) != std::string_view::npos) {
    const std::size_t end = page.find('>', position);
    if (end == std::string_view::npos) fuzz::fail("a tag left open");
    const std::string_view tag = page.substr(position + 1, end - position - 1);
    if (tag.find('<') != std::string_view::npos) fuzz::fail("a '<' inside a tag");
    check_tag(tag);
    position = end + 1;
    if (tag == "style") position = page.find("</style>", position);
  }
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  fuzz::catch_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* charset = charsets[data[0] % 3];
  if (charset != nullptr) {
    setenv("PRICETRACK_CHARSET", charset, 1);
  } else {
    unsetenv("PRICETRACK_CHARSET");
  }
  const std::string_view table(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::write_file("1.csv", table);
  fuzz::remove("1.html");
  // Each run adds a line to the run log, which every later run would read again.
  fuzz::remove("files.log");
  const int status = pricetrack::exit_value(pricetrack::create_report("1"));
  fuzz::take_output();
  if (status != 0) fuzz::fail("the report failed");
  if (fuzz::exists("1.html.tmp")) fuzz::fail("the temporary page was left");
  const std::string page = fuzz::read_file("1.html");
  if (!well_formed_utf8(page)) fuzz::fail("the page is not well-formed UTF-8");
  check_markup(page);
  const std::size_t rows = count_of(page, " id=\"row-");
  if (rows != fuzz::lines_of(table).size()) {
    fuzz::fail("rows: " + std::to_string(rows) + " for " + std::to_string(fuzz::lines_of(table).size()) + " lines");
  }
  return 0;
}
