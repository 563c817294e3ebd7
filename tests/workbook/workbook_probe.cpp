// The workbook readers driven from the command line for the tests that compare them with
// independent readers (Python's zipfile and XML parsers, LibreOffice's CSV export):
//
//   workbook_probe text FILE CHARSET [SHEET]   the text of a sheet (1-based; default: the first),
//                                              CHARSET utf-8 or cp1251
//   workbook_probe sheets FILE                 one line per sheet: hidden or visible, then its name
//   workbook_probe entry FILE NAME             the bytes of one ZIP entry
//   workbook_probe entries FILE                one line per ZIP entry: size and name
//   workbook_probe xml FILE                    the events of an XML file, one per line
//
// Exit code 0, 1 with the reader's status on standard error, or 3 with "no memory" when memory
// ran out: the probe is the edge where the readers' std::bad_alloc ends.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "workbook/workbook.h"
#include "workbook/workbook_text.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_archive.h"

namespace {

using namespace pricetrack;
using namespace pricetrack::workbook;

int fail(const char* what, int status) {
  std::fprintf(stderr, "%s: %d\n", what, status);
  return 1;
}

void put(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

int open_book(const char* path, fs::File& file, Workbook& book) {
  if (fs::open_for_reading(path, file) != 0) return fail("open", 0);
  int error = 0;
  const WorkbookFormat format = decide_price_file_format(path, file, book, error);
  if (format != WorkbookFormat::xlsx && format != WorkbookFormat::ods && format != WorkbookFormat::xls) {
    return fail("format", static_cast<int>(format));
  }
  if (WorkbookStatus status = open_workbook(book); status != WorkbookStatus::ok) return fail("workbook", static_cast<int>(status));
  return 0;
}

int sheet_text(const char* path, std::string_view charset_name, std::size_t sheet) {
  fs::File file;
  Workbook book;
  if (int result = open_book(path, file, book); result != 0) return result;
  if (sheet >= book.sheets.size()) return fail("sheet", static_cast<int>(book.sheets.size()));
  const NamesCharset charset = charset_name == "utf-8" ? NamesCharset::utf8 : NamesCharset::cp1251;
  SheetMeasure measure;
  if (WorkbookStatus status = measure_sheet(book, sheet, charset, measure); status != WorkbookStatus::ok) {
    return fail("measure", static_cast<int>(status));
  }
  if (measure.unmappable) {
    std::fprintf(stderr, "unmappable %s\n", cell_reference(measure.bad_row, measure.bad_column).c_str());
    return 1;
  }
  auto text = std::make_unique<WorkbookText>();
  if (WorkbookStatus status = start_workbook_text(book, sheet, measure, charset, false, *text); status != WorkbookStatus::ok) {
    return fail("text", static_cast<int>(status));
  }
  char block[4096];
  for (;;) {
    const long long count = text->producer.fill(text->producer.context, block, sizeof block);
    if (count < 0) return fail("make", static_cast<int>(text->status));
    if (count == 0) break;
    put(std::string_view(block, static_cast<std::size_t>(count)));
  }
  std::fprintf(stderr, "hidden %d\n", measure.geometry.hidden_columns_a_to_f);
  return 0;
}

int sheets(const char* path) {
  fs::File file;
  Workbook book;
  if (int result = open_book(path, file, book); result != 0) return result;
  for (const WorkbookSheet& sheet : book.sheets) {
    put(sheet.hidden ? "hidden " : "visible ");
    put(sheet.name);
    put("\n");
  }
  return 0;
}

int zip_entries(const char* path, const char* wanted) {
  fs::File file;
  if (fs::open_for_reading(path, file) != 0) return fail("open", 0);
  ZipArchive archive;
  if (ZipStatus status = open_zip_archive(file, archive); status != ZipStatus::ok) return fail("zip", static_cast<int>(status));
  for (const ZipEntry& entry : archive.entries) {
    if (wanted == nullptr) {
      std::printf("%llu %s\n", static_cast<unsigned long long>(entry.size), entry.name.c_str());
      continue;
    }
    if (entry.name != wanted) continue;
    ZipEntryReader reader;
    if (ZipStatus status = start_zip_entry(archive, entry, reader); status != ZipStatus::ok) {
      return fail("entry", static_cast<int>(status));
    }
    char block[3000];
    for (;;) {
      const long long count = read_zip_entry(reader, block, sizeof block);
      if (count < 0) return fail("read", static_cast<int>(reader.status));
      if (count == 0) return 0;
      put(std::string_view(block, static_cast<std::size_t>(count)));
    }
  }
  return wanted == nullptr ? 0 : fail("no entry", 0);
}

long long fill_from_file(void* context, char* buffer, std::size_t size) {
  // Small pieces, so that every token is cut by a refill somewhere.
  std::size_t count = 0;
  if (fs::read_block(*static_cast<fs::File*>(context), buffer, size < 7 ? size : 7, count) != 0) return -1;
  return static_cast<long long>(count);
}

// start NAME, then "attribute NAME=VALUE" lines in order; text as "text " and its bytes with
// "\n" written as "\\n"; end NAME.
int xml_events(const char* path) {
  fs::File file;
  if (fs::open_for_reading(path, file) != 0) return fail("open", 0);
  XmlReader reader;
  start_xml_reader(reader, BlockProducer{fill_from_file, &file});
  std::string text;
  auto flush_text = [&]() {
    if (text.empty()) return;
    put("text ");
    for (const char c : text) put(c == '\n' ? std::string_view("\\n") : std::string_view(&c, 1));
    put("\n");
    text.clear();
  };
  for (;;) {
    if (XmlStatus status = next_xml_event(reader); status != XmlStatus::ok) return fail("xml", static_cast<int>(status));
    if (reader.event == XmlEvent::text) {
      text.append(reader.text);
      continue;
    }
    flush_text();
    if (reader.event == XmlEvent::finished) return 0;
    put(reader.event == XmlEvent::start ? "start " : "end ");
    put(reader.name);
    put("\n");
    if (reader.event != XmlEvent::start) continue;
    for (const XmlAttribute& attribute : reader.attributes) {
      put("attribute ");
      put(attribute.name);
      put("=");
      put(attribute.value);
      put("\n");
    }
  }
}

int run(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "text" && (argc == 4 || argc == 5)) {
    return sheet_text(argv[2], argv[3], argc == 5 ? std::strtoul(argv[4], nullptr, 10) - 1 : 0);
  }
  if (command == "sheets" && argc == 3) return sheets(argv[2]);
  if (command == "entries" && argc == 3) return zip_entries(argv[2], nullptr);
  if (command == "entry" && argc == 4) return zip_entries(argv[2], argv[3]);
  if (command == "xml" && argc == 3) return xml_events(argv[2]);
  std::fprintf(stderr, "usage: workbook_probe text|sheets|entries|entry|xml ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("no memory\n", stderr);
    return 3;
  }
}
