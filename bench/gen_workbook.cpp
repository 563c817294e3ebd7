// Writes a synthetic supplier price list as an .xlsx workbook, the same bytes for the same
// count on every machine: a header, the empty row, then categories of about 2,000 items made of
// subcategories of about 100, each item with its own name in the shared strings, as the
// workbooks suppliers send hold them.
//
//   bench_gen_workbook OUTPUT ITEMS
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds the whole sheet in memory as XML text, then packs it with the fixed workbook parts into a
// ZIP archive written front to back. `main` fills one `Sheet` through `text_row` and `item_row`,
// which store their texts with `shared_string` and put the returned indexes in the cells.
// `add_entry` then deflates and writes one part at a time, advancing a shared `offset` and leaving
// an `Entry` behind. `write_directory` needs those entries and the final offset, so it comes last.
struct Entry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t packed = 0;
  std::uint64_t offset = 0;
};

// Low byte first whatever the machine's byte order, as ZIP requires: 0x5A21 becomes the bytes 21
// 5A. Bits above the sixteenth are dropped.
void put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// True means only that stdio took the bytes. Some may still be buffered, so a full disk can first
// show at the `fclose` in `main`.
bool write_all(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Deflates `text` into the archive as one entry with its sizes in the local header.
bool add_entry(std::FILE* file, std::vector<Entry>& entries, std::uint64_t& offset, const std::string& name,
               const std::string& text) {
  // The checksum and size describe the text before compression. `offset` is copied before it
  // advances, so it is where this entry's local header starts; `packed` stays 0 until the text is
  // deflated.
  Entry entry{name, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                                     static_cast<uInt>(text.size()))),
              text.size(), 0, offset};
  z_stream stream{};
  // Negative window bits give a raw deflate stream without zlib's own header and trailer, which is
  // what ZIP method 8 holds.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound covers the worst case for these settings, so a single `deflate` call with `Z_FINISH`
  // has room for the whole stream. It depends on the initialised stream, hence the order.
  std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  entry.packed = packed.size();
  std::string header = "PK\3\4";
  // Version needed, flags, method 8 (deflate), time and date. The constant time and date keep the
  // bytes independent of when the program runs. With the signature and checksum these put the
  // packed size at byte 18 and the name length at byte 26, where `bench_inflate` reads them.
  put16(header, 20), put16(header, 0), put16(header, 8), put16(header, 0), put16(header, 0x5A21);
  put32(header, entry.crc), put32(header, static_cast<std::uint32_t>(entry.packed));
  put32(header, static_cast<std::uint32_t>(entry.size));
  put16(header, static_cast<unsigned>(name.size())), put16(header, 0);
  header += name;
  if (!write_all(file, header) || !write_all(file, packed)) return false;
  offset += header.size() + packed.size();
  entries.push_back(entry);
  return true;
}

// `offset` must be the total length of the entries written, since the end record gives it as the
// start of the directory.
bool write_directory(std::FILE* file, const std::vector<Entry>& entries, std::uint64_t offset) {
  std::string directory;
  for (const Entry& entry : entries) {
    directory += "PK\1\2";
    // Version, flags, method, time and date repeat those of the local header and must be changed
    // together with them.
    put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 8), put16(directory, 0);
    put16(directory, 0x5A21), put32(directory, entry.crc), put32(directory, static_cast<std::uint32_t>(entry.packed));
    put32(directory, static_cast<std::uint32_t>(entry.size)), put16(directory, static_cast<unsigned>(entry.name.size()));
    put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0);
    put32(directory, static_cast<std::uint32_t>(entry.offset));
    directory += entry.name;
  }
  std::string end = "PK\5\6";
  // Both disk numbers are 0 and the entry count is given twice, for this disk and in total,
  // because the archive is one volume.
  put16(end, 0), put16(end, 0), put16(end, static_cast<unsigned>(entries.size()));
  put16(end, static_cast<unsigned>(entries.size())), put32(end, static_cast<std::uint32_t>(directory.size()));
  put32(end, static_cast<std::uint32_t>(offset)), put16(end, 0);
  return write_all(file, directory) && write_all(file, end);
}

// `item_row` picks from these two lists with a literal `% 8` and `% 6`, so a change of their
// lengths must be made there too.
const char* const nouns[] = {"Диван", "Кресло", "Стул", "Стол", "Шкаф", "Полка", "Тумба", "Кровать"};
const char* const colours[] = {"белый", "чёрный", "дуб", "орех", "серый", "бежевый"};

struct Sheet {
  std::string shared;   // the <si> elements
  std::string rows;
  // The number of elements in `shared`, and so the index the next string gets.
  std::uint32_t strings = 0;
  // The last row number used; rows count from 1, so 0 means none yet.
  std::uint32_t row = 0;
};

// Equal texts are not merged: each call adds an element, and a caller that wants to reuse a string
// keeps its index. The text goes in unescaped, so it must hold no `&` or `<`.
std::uint32_t shared_string(Sheet& sheet, const std::string& text) {
  sheet.shared += "<si><t>" + text + "</t></si>";
  return sheet.strings++;
}

void text_row(Sheet& sheet, const std::string& text) {
  const std::string r = std::to_string(++sheet.row);
  sheet.rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(shared_string(sheet, text)) +
                "</v></c></row>";
}

// Item 9 gives "Кресло орех модель 9", code 10009, article АРТ-100009, price 833.5 and quantity
// 63.
void item_row(Sheet& sheet, long item, std::uint32_t unit) {
  const std::string r = std::to_string(++sheet.row);
  const std::string name = std::string(nouns[item % 8]) + " " + colours[item % 6] + " модель " + std::to_string(item);
  // Both strings are stored in separate statements because C++ does not fix the order in which
  // operands of `+` are evaluated; inside the expression below, their indexes could differ between
  // compilers.
  const std::uint32_t name_index = shared_string(sheet, name);
  const std::uint32_t article_index = shared_string(sheet, "АРТ-" + std::to_string(100000 + item));
  // `%` binds before the `+ 500`, so prices run from 500.5 to 50499.5: item 2000 gives 74000 %
  // 50000 + 500, that is 24500.5. Style 1 is the second `xf` of styles.xml, the two-decimal
  // format.
  sheet.rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(10000 + item) + "</v></c><c r=\"B" + r +
                "\" t=\"s\"><v>" + std::to_string(name_index) + "</v></c><c r=\"C" + r + "\" t=\"s\"><v>" +
                std::to_string(article_index) + "</v></c><c r=\"D" + r + "\" t=\"s\"><v>" + std::to_string(unit) +
                "</v></c><c r=\"E" + r + "\" s=\"1\"><v>" + std::to_string(500 + item * 37 % 50000) + ".5</v></c><c r=\"F" +
                r + "\"><v>" + std::to_string(item * 7 % 120) + "</v></c></row>";
}

// Keeps the last two digits only: 7 gives "07" and 120 gives "20".
std::string two_digits(long value) {
  std::string text;
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_gen_workbook OUTPUT ITEMS\n");
    return 2;
  }
  // Text that is no number reads as 0, and with 0 or less the loop adds nothing, leaving just the
  // title and the empty row.
  const long items = std::strtol(argv[2], nullptr, 10);
  Sheet sheet;
  text_row(sheet, "Прайс-лист ООО \"Уют-Дом\"");
  // Only the number is skipped; no `<row>` element is written for it.
  ++sheet.row;  // the empty row
  // Stored once, as index 1 after the title, and shared by the item rows.
  const std::uint32_t unit = shared_string(sheet, "шт");
  for (long item = 0; item < items; ++item) {
    // The two-digit code wraps after 100 categories, while the number in the heading's text goes
    // on. Item 2100 falls in category 01 and opens "01.02 Подкатегория 21".
    const long category = item / 2000 % 100;
    if (item % 2000 == 0) text_row(sheet, two_digits(category) + ". Категория " + std::to_string(item / 2000));
    if (item % 100 == 0) {
      text_row(sheet, two_digits(category) + "." + two_digits(item / 100 % 20 + 1) + " Подкатегория " +
                          std::to_string(item / 100));
    }
    item_row(sheet, item, unit);
  }
  const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  std::vector<Entry> entries;
  std::uint64_t offset = 0;
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // The `&&` chain stops at the first part that fails, so the directory is written only after all
  // the parts.
  bool ok = add_entry(file, entries, offset, "[Content_Types].xml", declaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>") &&
            add_entry(file, entries, offset, "_rels/.rels", declaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rels_ns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>") &&
            add_entry(file, entries, offset, "xl/workbook.xml", declaration + "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + rels_ns + "\"><sheets><sheet name=\"Прайс\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") &&
            add_entry(file, entries, offset, "xl/_rels/workbook.xml.rels", declaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rels_ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rels_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rels_ns + "/styles\" Target=\"styles.xml\"/></Relationships>") &&
            add_entry(file, entries, offset, "xl/styles.xml", declaration + "<styleSheet xmlns=\"" + main_ns + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>") &&
            add_entry(file, entries, offset, "xl/sharedStrings.xml", declaration + "<sst xmlns=\"" + main_ns + "\" count=\"" + std::to_string(sheet.strings) + "\" uniqueCount=\"" + std::to_string(sheet.strings) + "\">" + sheet.shared + "</sst>") &&
            add_entry(file, entries, offset, "xl/worksheets/sheet1.xml", declaration + "<worksheet xmlns=\"" + main_ns + "\"><dimension ref=\"A1:F" + std::to_string(sheet.row) + "\"/><sheetData>" + sheet.rows + "</sheetData></worksheet>") &&
            write_directory(file, entries, offset);
  // `fclose` stands first so that it runs even after a failure, and its own result counts because
  // it flushes the last bytes.
  ok = std::fclose(file) == 0 && ok;
  return ok ? 0 : 1;
}
