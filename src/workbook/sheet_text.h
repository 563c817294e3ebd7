// One sheet of a workbook as the delimited text a careful CSV export of it gives, whatever file
// format the cells came from: the cells of each row become ';'-separated text in the names'
// character set, and a pull-style source hands that text to the line reader block by block.
//
// How a format reader uses it (the contract every workbook reader codes against):
//  1. A first pass over the sheet feeds every cell to `note_cell_in_geometry`, which learns the
//     used range (the last row and column holding a value) and, with `check_cell_text`, that
//     every text converts; hidden columns go into `SheetGeometry::hidden_columns_a_to_f`.
//  2. `start_sheet_text` takes that geometry. The second pass hands each row's cells, in
//     ascending column order, to `append_sheet_row`; rows it never hands over come out empty.
//     `finish_sheet_text` writes the empty rows up to the end of the used range.
//  3. To stream, the reader fills a `SheetTextSource`: its `make_more` appends the text of the
//     next rows (some tens of kilobytes at a time) and says when the sheet has ended;
//     `fill_from_sheet_text` is the block producer a `LineReader` reads it through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pricetrack::workbook {

// What a cell holds, after its number format has been looked at: a number shown with a date
// format is a date, one with a time-only format a time, one with a percent format a percent.
enum class CellKind : std::uint8_t {
  empty,
  text,     // `text`, UTF-8, as written (rich-text runs already joined, spaces kept)
  number,   // `number`
  boolean,  // `number`: 0 is FALSE, anything else TRUE
  error,    // `text`, UTF-8: the error's own text (#DIV/0!, #N/A)
  date,     // `number`: a day serial of the sheet's date system; a fraction adds the time
  time,     // `number`: a fraction of a day (whole days beyond it are dropped)
  percent,  // `number`: 0.25 is 25%
};

struct CellValue {
  std::uint32_t column = 0;  // 0 is column A
  CellKind kind = CellKind::empty;
  std::string_view text;     // valid until the row has been appended
  double number = 0;
};

// Day serials count from 30.12.1899 (serial 0) in the 1900 system, from 01.01.1904 in the 1904
// system.
enum class DateSystem : std::uint8_t { from_1900, from_1904 };

// The bytes names are written in: the count files of one supplier must keep the same bytes.
enum class NamesCharset : std::uint8_t { cp1251, utf8 };

inline constexpr std::uint32_t max_sheet_columns = 16384;
inline constexpr std::uint32_t max_sheet_rows = 1048576;

struct SheetGeometry {
  std::uint32_t columns = 0;  // every row is this wide: 1 + the last column holding a value
  std::uint32_t rows = 0;     // rows written: 1 + the last row holding a value
  std::uint8_t hidden_columns_a_to_f = 0;  // bit c set: column c (0 is A) is hidden
};

// True when the cell counts for the used range: any kind but empty, and text that is not "".
bool cell_holds_value(const CellValue& cell);

// Widens `geometry` to take in the cell of row `row` (0-based) when it holds a value.
void note_cell_in_geometry(SheetGeometry& geometry, std::uint32_t row, const CellValue& cell);

// Marks column `column` (0 is A) hidden; only A to F are kept, since only they move the columns
// the price-list reading counts.
void note_hidden_column(SheetGeometry& geometry, std::uint32_t column);

enum class SheetTextStatus : std::uint8_t {
  ok,
  unmappable,    // a text holds a character the names' charset lacks; `bad_row`, `bad_column`
  cells_failed,  // the cells could not be had; the reader that makes them keeps why
};

struct SheetTextWriter {
  SheetGeometry geometry;
  NamesCharset charset = NamesCharset::cp1251;
  DateSystem dates = DateSystem::from_1900;
  std::uint32_t next_row = 0;  // rows appended so far
  std::uint32_t bad_row = 0;   // where the character the charset lacks is (0-based)
  std::uint32_t bad_column = 0;
  std::string cell_bytes;      // scratch for one cell's text
  bool replace_unmappable = false;  // write '?' for a character the charset lacks instead
};

void start_sheet_text(SheetTextWriter& writer, const SheetGeometry& geometry, NamesCharset charset,
                      DateSystem dates);

// Appends to `out` the empty rows from `writer.next_row` up to `row`, then row `row` made of
// `cells` (ascending columns; cells at or beyond the geometry's width, and rows at or beyond
// its end, are left out), each row ended by "\n".
SheetTextStatus append_sheet_row(SheetTextWriter& writer, std::uint32_t row,
                                 std::span<const CellValue> cells, std::string& out);

// Appends the empty rows that are left up to the end of the used range.
SheetTextStatus finish_sheet_text(SheetTextWriter& writer, std::string& out);

// Whether the text of a text or error cell converts to `charset`: the first pass's check, so
// that a run stops before it writes anything. UTF-8 that is not valid does not convert.
bool check_cell_text(std::string_view utf8, NamesCharset charset);

// The cell as the export writes it, without the quoting: numbers as the shortest of 15
// significant digits with '.' (1200, 12.5, 0.3 for 0.1+0.2, 1E+016 beyond 2^53), booleans as
// TRUE and FALSE, dates as dd.mm.yyyy (and hh:mm:ss when the day has a time), times as
// hh:mm:ss, percents as 25%. False when a text holds a character the charset lacks.
bool append_cell_text(const CellValue& cell, NamesCharset charset, DateSystem dates,
                      std::string& out);

// The number as the export writes it (see `append_cell_text`).
// Performance-critical: a number that is a short decimal takes a fast path, held to
// `append_number_text_plain` by NumberText.ShortDecimalsWriteAsThePlainRule
// (tests/workbook/sheet_text_test.cpp).
void append_number_text(double value, std::string& out);
void append_number_text_plain(double value, std::string& out);

// Performance-critical, guarded by NumberText.ShortDecimalsReadAsFromChars: when `text` is a
// decimal of at most fifteen digits ([-]digits[.digits]), sets `value` to what std::from_chars
// reads from it and returns true; false for any other text, which the caller reads the plain
// way. The digits and their power of ten are exact doubles, so one division rounds correctly.
bool read_short_decimal(std::string_view text, double& value);

// "B17" for column 1, row 16 (both 0-based).
std::string cell_reference(std::uint32_t row, std::uint32_t column);

// The sheet's text made on demand. `make_more(reader, out)` appends at least one more row (or
// nothing, when the sheet has ended) and sets `*finished` at the end; any status but ok stops
// the reading, and the block producer reports it as an error. Memory running out is
// std::bad_alloc, here and in the functions above, and passes through the producer.
struct SheetTextSource {
  SheetTextStatus (*make_more)(void* reader, std::string& out, bool& finished) = nullptr;
  void* reader = nullptr;
  std::string pending;       // text made but not handed out yet
  std::size_t handed_out = 0;
  bool finished = false;
  SheetTextStatus status = SheetTextStatus::ok;  // the status that stopped the reading
};

// A `BlockProducer` fill function for a `SheetTextSource` passed as `context`: the number of
// bytes put in `buffer`, 0 at the end of the sheet, -1 when `make_more` failed.
long long fill_from_sheet_text(void* context, char* buffer, std::size_t size);

}  // namespace pricetrack::workbook
