// The cell records of a sheet's substream. Performance-critical: every cell of the sheet
// passes through `read_cell_record`; see bench/ (the .xls row) before changing it.
#include <algorithm>
#include <cstring>

#include "workbook/biff_reader.h"
#include "workbook/biff_strings.h"

namespace pricetrack::workbook {
namespace {

constexpr std::uint16_t record_bof = 0x0809;
constexpr std::uint16_t record_eof = 0x000A;
constexpr std::uint16_t record_labelsst = 0x00FD;
constexpr std::uint16_t record_label = 0x0204;
constexpr std::uint16_t record_rstring = 0x00D6;
constexpr std::uint16_t record_number = 0x0203;
constexpr std::uint16_t record_rk = 0x027E;
constexpr std::uint16_t record_mulrk = 0x00BD;
constexpr std::uint16_t record_boolerr = 0x0205;
constexpr std::uint16_t record_formula = 0x0006;
constexpr std::uint16_t record_string = 0x0207;
constexpr std::uint16_t record_colinfo = 0x007D;
constexpr std::uint16_t record_mergedcells = 0x00E5;

// The views point at string literals, so an error cell needs no room in the row's text buffer.
// Unknown codes are shown as #N/A.
std::string_view error_text(unsigned char code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
  }
}

// Unpacks a number squeezed into 32 bits. Bit 1 chooses between a signed 30-bit integer and the
// top 30 bits of a double; bit 0 says that the result is to be divided by 100. So 0xC0E7 has both
// bits set: shifted right by two it is 12345, and the value is 123.45. 0x3FF00000 has neither and
// is the double 1.0.
double rk_value(std::uint32_t rk) {
  double value = 0;
  if ((rk & 0x02) != 0) {
    // The cast to a signed type comes before the shift so that the sign is kept: 0xFFFFFFFE gives
    // -1.
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01) != 0 ? value / 100 : value;
}

double read_double(const char* p) {
  std::uint64_t bits = 0;
  // The stream is little-endian, so the bytes are put together from the last to the first, which
  // works whatever the byte order of the machine and the alignment of `p`.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(p[i]);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

CellKind number_kind(const BiffSheetReader& reader, std::uint16_t xf) {
  const std::vector<CellKind>& kinds = reader.globals->xf_kinds;
  // A cell may name a format the workbook did not list; it is then read as a plain number rather
  // than refused.
  return xf < kinds.size() ? kinds[xf] : CellKind::number;
}

void add_number(BiffSheetReader& reader, std::uint32_t column, std::uint16_t xf, double value) {
  CellValue cell;
  cell.column = column;
  cell.kind = number_kind(reader, xf);
  cell.number = value;
  reader.cells.push_back(cell);
}

// Shared by BOOLERR records and formula results, which both store one byte that is either a truth
// value or an error code, with `error` telling which.
void add_flag(BiffSheetReader& reader, std::uint32_t column, unsigned char value, bool error) {
  CellValue cell;
  cell.column = column;
  if (error) {
    cell.kind = CellKind::error;
    cell.text = error_text(value);
  } else {
    cell.kind = CellKind::boolean;
    cell.number = value != 0 ? 1 : 0;
  }
  reader.cells.push_back(cell);
}

// A text kept in the row's own buffer; its view is made when the row is complete.
void add_owned_text(BiffSheetReader& reader, std::uint32_t column, std::size_t start) {
  CellValue cell;
  cell.column = column;
  cell.kind = CellKind::text;
  // `cells.size()` is taken before the push and is therefore the index of the cell being added.
  // Offsets are stored, not a view, because later texts of the row can make `owned_text` grow and
  // move.
  reader.owned.push_back({reader.cells.size(), start, reader.owned_text.size() - start});
  reader.cells.push_back(cell);
}

BiffStatus read_label(BiffSheetReader& reader, const BiffRecord& record, std::uint32_t column) {
  ContinuedBytes bytes;
  const BiffStatus status = gather_continued(reader.records, record, bytes);
  if (status != BiffStatus::ok) return status;
  // Skips the row, column and format, two bytes each, that stand before the text.
  bytes.at = 6;
  const std::size_t start = reader.owned_text.size();
  const bool read = reader.globals->version == BiffVersion::biff8
                        ? read_biff8_string(bytes, 2, false, reader.owned_text)
                        : read_byte_string(bytes, 2, reader.globals->code_page, reader.owned_text);
  if (!read) return BiffStatus::damaged;
  add_owned_text(reader, column, start);
  return BiffStatus::ok;
}

BiffStatus read_formula_string(BiffSheetReader& reader, const BiffRecord& record) {
  ContinuedBytes bytes;
  const BiffStatus status = gather_continued(reader.records, record, bytes);
  if (status != BiffStatus::ok) return status;
  // A STRING that no formula waits for is dropped. The flag is cleared next, so a second STRING
  // after the same formula adds no second cell.
  if (!reader.string_pending) return BiffStatus::ok;
  reader.string_pending = false;
  const std::size_t start = reader.owned_text.size();
  const bool read = reader.globals->version == BiffVersion::biff8
                        ? read_biff8_string(bytes, 2, false, reader.owned_text)
                        : read_byte_string(bytes, 2, reader.globals->code_page, reader.owned_text);
  if (!read) return BiffStatus::damaged;
  // The cell of a text formula is added only here, so a formula whose STRING never comes leaves no
  // cell. The column comes from the formula, since a STRING record carries no position.
  add_owned_text(reader, reader.pending_column, start);
  return BiffStatus::ok;
}

BiffStatus read_formula(BiffSheetReader& reader, const BiffRecord& record, std::uint32_t column,
                        std::uint16_t xf) {
  // Six bytes of position and format, then the eight-byte result.
  if (record.data.size() < 14) return BiffStatus::damaged;
  const char* result = record.data.data() + 6;
  // The result is a double unless its last two bytes are 0xFFFF. A double with those top bits
  // would be a NaN, so no ordinary number is mistaken for the marker. Otherwise byte 0 tells the
  // kind of result and byte 2 holds the truth value or error code.
  if (get16(result + 6) != 0xFFFF) {
    add_number(reader, column, xf, read_double(result));
    return BiffStatus::ok;
  }
  switch (static_cast<unsigned char>(result[0])) {
    case 0:  // the text follows in a STRING record
      reader.string_pending = true;
      reader.pending_row = reader.row;
      reader.pending_column = column;
      break;
    case 1:
      add_flag(reader, column, static_cast<unsigned char>(result[2]), false);
      break;
    case 2:
      add_flag(reader, column, static_cast<unsigned char>(result[2]), true);
      break;
    default:  // an empty text
      break;
  }
  return BiffStatus::ok;
}

BiffStatus read_shared_label(BiffSheetReader& reader, const BiffRecord& record,
                             std::uint32_t column) {
  if (record.data.size() < 10) return BiffStatus::damaged;
  const std::uint32_t index = get32(record.data.data() + 6);
  const WorkbookGlobals& globals = *reader.globals;
  // The entry after `index` gives the end of the text, so it must exist as well: two strings have
  // three starts, and only the indexes 0 and 1 pass. A BIFF5 workbook has no shared starts, so
  // such a cell counts as damage there.
  if (index + std::size_t{1} >= globals.shared_starts.size()) return BiffStatus::damaged;
  CellValue cell;
  cell.column = column;
  cell.kind = CellKind::text;
  // The text is not copied but points into `globals.shared_text`, so the globals must stay alive
  // and unchanged while the cells are in use.
  cell.text = std::string_view(globals.shared_text)
                  .substr(globals.shared_starts[index],
                          globals.shared_starts[index + 1] - globals.shared_starts[index]);
  reader.cells.push_back(cell);
  return BiffStatus::ok;
}

BiffStatus read_multiple_rk(BiffSheetReader& reader, const BiffRecord& record) {
  // The record is the row and first column, six bytes for each cell, and the last column. A length
  // that leaves part of an entry is damage.
  if (record.data.size() < 6 || (record.data.size() - 6) % 6 != 0) return BiffStatus::damaged;
  const std::uint32_t first = get16(record.data.data() + 2);
  // The count comes from the length, not from the last column stored at the end. Eighteen bytes of
  // data hold (18 - 6) / 6 = 2 cells; with first column 3 they go to the columns 3 and 4.
  const std::size_t count = (record.data.size() - 6) / 6;
  for (std::size_t i = 0; i < count; ++i) {
    const char* entry = record.data.data() + 4 + 6 * i;
    add_number(reader, first + static_cast<std::uint32_t>(i), get16(entry),
               rk_value(get32(entry + 2)));
  }
  return BiffStatus::ok;
}

// A cell record of the current row.
BiffStatus read_cell_record(BiffSheetReader& reader, const BiffRecord& record) {
  const char* data = record.data.data();
  // The caller has checked that six bytes are there, enough for these two fields; each case checks
  // for what it reads beyond them. In a MULRK record the bytes at 4 are the format of its first
  // cell, and `read_multiple_rk` reads them again for itself.
  const std::uint32_t column = get16(data + 2);
  const std::uint16_t xf = get16(data + 4);
  switch (record.type) {
    case record_labelsst:
      return read_shared_label(reader, record, column);
    case record_number:
      if (record.data.size() < 14) return BiffStatus::damaged;
      add_number(reader, column, xf, read_double(data + 6));
      return BiffStatus::ok;
    case record_rk:
      if (record.data.size() < 10) return BiffStatus::damaged;
      add_number(reader, column, xf, rk_value(get32(data + 6)));
      return BiffStatus::ok;
    case record_mulrk:
      return read_multiple_rk(reader, record);
    case record_label:
    case record_rstring:
      return read_label(reader, record, column);
    case record_boolerr:
      if (record.data.size() < 8) return BiffStatus::damaged;
      // Byte 6 is the value, and byte 7 tells whether it is an error code or a truth value.
      add_flag(reader, column, static_cast<unsigned char>(data[6]), data[7] != 0);
      return BiffStatus::ok;
    case record_formula:
      return read_formula(reader, record, column, xf);
    default:
      return BiffStatus::ok;
  }
}

// Has to list the same types as the switch in `read_cell_record`. A type missing here never gets
// there, and one missing there would open a row without adding a cell.
bool is_cell_record(std::uint16_t type) {
  switch (type) {
    case record_labelsst:
    case record_number:
    case record_rk:
    case record_mulrk:
    case record_label:
    case record_rstring:
    case record_boolerr:
    case record_formula:
      return true;
    default:
      return false;
  }
}

BiffStatus read_sheet_record(BiffSheetReader& reader, const BiffRecord& record) {
  const std::string_view data = record.data;
  if (record.type == record_string) return read_formula_string(reader, record);
  if (record.type == record_colinfo && data.size() >= 10) {
    const std::uint32_t first = get16(data.data());
    const std::uint32_t last = get16(data.data() + 2);
    if ((get16(data.data() + 8) & 0x01) != 0) {
      // Only the columns A to F have a bit, so the range is cut at 6 however far it reaches.
      // Hidden columns 1 to 3 set the bits 1, 2 and 3, which is 0x0E; bits set by earlier records
      // stay.
      for (std::uint32_t column = first; column <= last && column < 6; ++column) {
        reader.hidden_columns_a_to_f = static_cast<std::uint8_t>(reader.hidden_columns_a_to_f |
                                                                 1u << column);
      }
    }
  } else if (record.type == record_mergedcells && data.size() >= 2) {
    // The stored count is limited to the areas of eight bytes that really fit in the record. Areas
    // are appended, so a list spread over several records adds up.
    const std::size_t count = std::min<std::size_t>(get16(data.data()), (data.size() - 2) / 8);
    for (std::size_t i = 0; i < count; ++i) {
      const char* area = data.data() + 2 + 8 * i;
      reader.merged.push_back({get16(area), get16(area + 2), get16(area + 4), get16(area + 6)});
    }
  }
  return BiffStatus::ok;
}

// Turns the stored offsets into views. It must run after the last text of the row was appended,
// because growth of `owned_text` would leave earlier views dangling.
void settle_owned_texts(BiffSheetReader& reader) {
  const std::string_view owned(reader.owned_text);
  for (const BiffSheetReader::OwnedText& text : reader.owned) {
    reader.cells[text.cell].text = owned.substr(text.start, text.size);
  }
}

// Reads records until one belongs to another row (kept for the next call) or the sheet ends.
BiffStatus read_row_records(BiffSheetReader& reader, bool& have_row) {
  for (;;) {
    BiffRecord record;
    if (reader.held) {
      // The view in the held record is still valid, because no other record was read since it was
      // set aside.
      record = reader.held_record;
      reader.held = false;
    } else {
      bool ended = false;
      const BiffStatus status = next_biff_record(reader.records, record, ended);
      if (status != BiffStatus::ok) return status;
      // A sheet ends with its EOF record; running out of stream before that is damage.
      if (ended) return BiffStatus::damaged;
    }
    if (record.type == record_bof) {
      // The sheet's own BOF was taken by `start_biff_sheet`, so one met here opens a nested
      // substream. Its matching EOF brings the depth back down, and only an EOF at depth 0 ends
      // the sheet.
      ++reader.nested_depth;
    } else if (record.type == record_eof) {
      if (reader.nested_depth == 0) {
        reader.ended = true;
        return BiffStatus::ok;
      }
      --reader.nested_depth;
    } else if (reader.nested_depth > 0) {
      continue;
    } else if (is_cell_record(record.type)) {
      if (record.data.size() < 6) return BiffStatus::damaged;
      const std::uint32_t row = get16(record.data.data());
      // The row number is all that separates rows. With row 4 open, a cell of row 5 is set aside
      // and row 4 is handed out; the next call begins with that cell. Records that are not cells
      // do not end a row, so the STRING of a row's last formula is still taken into it.
      if (have_row && row != reader.row) {
        reader.held = true;
        reader.held_record = record;
        return BiffStatus::ok;
      }
      // A new cell means that the formula before it got no text. Without this reset, a later
      // STRING would be placed in the wrong column.
      reader.string_pending = false;
      reader.row = row;
      have_row = true;
      const BiffStatus status = read_cell_record(reader, record);
      if (status != BiffStatus::ok) return status;
    } else {
      const BiffStatus status = read_sheet_record(reader, record);
      if (status != BiffStatus::ok) return status;
    }
  }
}

}  // namespace

// Prepares a reader, fresh or used for another sheet, and takes the BOF so that `read_row_records`
// starts inside the sheet. `file`, `stream` and `globals` are kept by pointer and must outlive the
// reader's use.
BiffStatus start_biff_sheet(BiffSheetReader& reader, CompoundFile& file,
                            const CompoundStream& stream, const WorkbookGlobals& globals,
                            std::uint32_t offset) {
  start_biff_records(reader.records, file, stream, offset);
  reader.globals = &globals;
  reader.cells.clear();
  reader.owned_text.clear();
  reader.owned.clear();
  reader.held = false;
  reader.ended = false;
  reader.nested_depth = 0;
  reader.string_pending = false;
  reader.hidden_columns_a_to_f = 0;
  reader.merged.clear();
  BiffRecord record;
  bool ended = false;
  const BiffStatus status = next_biff_record(reader.records, record, ended);
  if (status != BiffStatus::ok) return status;
  // A sheet offset that does not lead to a BOF record is caught here, before other bytes are read
  // as cells.
  if (ended || record.type != record_bof) return BiffStatus::damaged;
  return BiffStatus::ok;
}

BiffStatus next_biff_row(BiffSheetReader& reader, bool& ended) {
  reader.cells.clear();
  reader.owned_text.clear();
  reader.owned.clear();
  ended = false;
  // The EOF may have come while the last row was being collected. That row was handed out first,
  // and the end is reported by this call and by further ones.
  if (reader.ended) {
    ended = true;
    return BiffStatus::ok;
  }
  bool have_row = false;
  const BiffStatus status = read_row_records(reader, have_row);
  // On failure the cells gathered so far are left without their owned texts, so the row must not
  // be used.
  if (status != BiffStatus::ok) return status;
  settle_owned_texts(reader);
  // No cell record before the EOF means that there is no row to hand out, as in an empty sheet.
  ended = !have_row;
  return BiffStatus::ok;
}

}  // namespace pricetrack::workbook
