/*
 * Walks the records of an .xls workbook stream through one block buffer and gathers the
 * workbook-wide data that reading a sheet depends on. `start_biff_records` sets the position, and
 * `next_biff_record` then moves it forward record by record, refilling the block through
 * `fill_block` when the bytes wanted are not in it. `read_workbook_globals` runs on top of that:
 * it takes the BOF, hands the records after it to `read_global_record` until their EOF, and last
 * turns the number formats into cell kinds. The first status other than ok ends the reading and is
 * passed up unchanged.
 */
#include "workbook/biff_reader.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "report/cp1251.h"
#include "workbook/biff_strings.h"
#include "workbook/workbook.h"

namespace pricetrack::workbook {
namespace {

constexpr std::uint16_t record_bof = 0x0809;
constexpr std::uint16_t record_eof = 0x000A;
constexpr std::uint16_t record_filepass = 0x002F;
constexpr std::uint16_t record_codepage = 0x0042;
constexpr std::uint16_t record_datemode = 0x0022;
constexpr std::uint16_t record_boundsheet = 0x0085;
constexpr std::uint16_t record_sst = 0x00FC;
constexpr std::uint16_t record_format = 0x041E;
constexpr std::uint16_t record_xf = 0x00E0;

// The upper half of Windows-1252 that differs from ISO 8859-1 (0x80 to 0x9F).
constexpr std::array<char16_t, 32> cp1252_controls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  //
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  //
};

// Loads the block afresh from `reader.next`, so that the next header sits at its start. A record
// is at most 4 + 65535 bytes, well under the block size, so one refill is enough to have it whole.
// The old contents are overwritten, which ends the life of views into them.
BiffStatus fill_block(BiffRecordReader& reader) {
  const std::uint64_t left = reader.stream->size - reader.next;
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, biff_block_size));
  reader.block.resize(size);
  reader.block_start = reader.next;
  return biff_status_of(read_stream(*reader.file, *reader.stream, reader.next,
                                    reader.block.data(), size));
}

// Makes the `size` bytes from `reader.next` present in the block.
BiffStatus ensure_in_block(BiffRecordReader& reader, std::size_t size, bool& present) {
  // The first comparison has to come first: with `next` past the end of the stream, the unsigned
  // subtraction after it would wrap to a huge number. Too few bytes is no error here; the caller
  // decides whether that means the end or damage.
  present = reader.next <= reader.stream->size && size <= reader.stream->size - reader.next;
  if (!present) return BiffStatus::ok;
  if (reader.next >= reader.block_start &&
      reader.next - reader.block_start + size <= reader.block.size()) {
    return BiffStatus::ok;
  }
  return fill_block(reader);
}

CellKind cell_kind_of(NumberFormatKind kind) {
  switch (kind) {
    case NumberFormatKind::date: return CellKind::date;
    case NumberFormatKind::time: return CellKind::time;
    case NumberFormatKind::percent: return CellKind::percent;
    case NumberFormatKind::number: break;
  }
  return CellKind::number;
}

// Number formats the file format defines without writing them out, as in the other formats.
CellKind kind_of_builtin_format(std::uint16_t id) {
  // Used for ids without a FORMAT record of their own. For example 10 is a percentage, 14 a date
  // and 46 a time; 22, a date with a time, counts as a date, and an id outside the ranges is a
  // plain number.
  if (id == 9 || id == 10) return CellKind::percent;
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
    return CellKind::date;
  }
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return CellKind::time;
  return CellKind::number;
}

BiffStatus read_bof(const BiffRecord& record, WorkbookGlobals& globals) {
  // These record types open streams older than BIFF5, so they are told apart from damage before
  // the test for the expected BOF type.
  if (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409) {
    return BiffStatus::too_old;
  }
  if (record.type != record_bof || record.data.size() < 4) return BiffStatus::damaged;
  const std::uint16_t version = get16(record.data.data());
  if (version == 0x0600) {
    globals.version = BiffVersion::biff8;
  } else if (version == 0x0500) {
    globals.version = BiffVersion::biff5;
  } else if (version < 0x0500) {
    return BiffStatus::too_old;
  } else {
    return BiffStatus::damaged;
  }
  return BiffStatus::ok;
}

BiffStatus read_boundsheet(const BiffRecord& record, WorkbookGlobals& globals) {
  // Seven bytes are the fixed part and the length byte of the name: four of offset, one of
  // visibility, one of sheet type, one of length.
  if (record.data.size() < 7) return BiffStatus::damaged;
  BiffSheet sheet;
  sheet.offset = get32(record.data.data());
  // The low two bits hold the visibility, and only 0 is visible; both the hidden and the very
  // hidden state give false.
  sheet.visible = (static_cast<unsigned char>(record.data[4]) & 0x03) == 0;
  sheet.worksheet = record.data[5] == 0;
  ContinuedBytes bytes = single_segment(record.data.substr(6));
  // The BIFF5 name is decoded with the code page known at this moment, so the CODEPAGE record has
  // to come before the sheet list.
  const bool read = globals.version == BiffVersion::biff8
                        ? read_biff8_string(bytes, 1, false, sheet.name)
                        : read_byte_string(bytes, 1, globals.code_page, sheet.name);
  if (!read) return BiffStatus::damaged;
  globals.sheets.push_back(std::move(sheet));
  return BiffStatus::ok;
}

BiffStatus read_shared_strings(BiffRecordReader& reader, const BiffRecord& record,
                               WorkbookGlobals& globals) {
  ContinuedBytes bytes;
  BiffStatus status = gather_continued(reader, record, bytes);
  if (status != BiffStatus::ok) return status;
  if (bytes.bytes.size() < 8) return BiffStatus::damaged;
  // The first four bytes count the uses of strings in the workbook; the number of distinct strings
  // stored here is the second field.
  const std::uint32_t count = get32(bytes.bytes.data() + 4);
  bytes.at = 8;
  // Each string takes three bytes at least, so the count cannot ask for more room than that.
  const std::size_t room = std::min<std::size_t>(count, bytes.bytes.size() / 3);
  globals.shared_starts.reserve(room + 1);
  globals.shared_text.reserve(bytes.bytes.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    // Start offsets take the place of separate string objects. Strings "ab" and "c" give the
    // starts 0, 2 and, from the push after the loop, 3, so string i is the text from start i up to
    // start i + 1, the last one included.
    globals.shared_starts.push_back(static_cast<std::uint32_t>(globals.shared_text.size()));
    if (!read_biff8_string(bytes, 2, true, globals.shared_text)) return BiffStatus::damaged;
  }
  globals.shared_starts.push_back(static_cast<std::uint32_t>(globals.shared_text.size()));
  return BiffStatus::ok;
}

BiffStatus read_format(const BiffRecord& record, const WorkbookGlobals& globals,
                       std::unordered_map<std::uint16_t, CellKind>& kinds) {
  if (record.data.size() < 3) return BiffStatus::damaged;
  const std::uint16_t id = get16(record.data.data());
  ContinuedBytes bytes = single_segment(record.data.substr(2));
  std::string code;
  const bool read = globals.version == BiffVersion::biff8
                        ? read_biff8_string(bytes, 2, false, code)
                        : read_byte_string(bytes, 1, globals.code_page, code);
  if (!read) return BiffStatus::damaged;
  // A later FORMAT with the same id replaces the earlier one.
  kinds[id] = cell_kind_of(classify_format_code(code));
  return BiffStatus::ok;
}

// One record of the globals; `done` after their EOF.
BiffStatus read_global_record(BiffRecordReader& reader, const BiffRecord& record,
                              WorkbookGlobals& globals,
                              std::unordered_map<std::uint16_t, CellKind>& format_kinds,
                              std::vector<std::uint16_t>& xf_formats, bool& done) {
  switch (record.type) {
    case record_eof:
      done = true;
      return BiffStatus::ok;
    case record_filepass:
      // Reading stops at this record, before any encrypted contents could be taken for damaged
      // records.
      return BiffStatus::encrypted;
    case record_codepage:
      if (record.data.size() >= 2) globals.code_page = get16(record.data.data());
      return BiffStatus::ok;
    case record_datemode:
      if (record.data.size() >= 2 && get16(record.data.data()) == 1) {
        globals.dates = DateSystem::from_1904;
      }
      return BiffStatus::ok;
    case record_boundsheet:
      return read_boundsheet(record, globals);
    case record_sst:
      // BIFF5 cells carry their texts themselves, so the table is read for BIFF8 only.
      return globals.version == BiffVersion::biff8 ? read_shared_strings(reader, record, globals)
                                                   : BiffStatus::ok;
    case record_format:
      return read_format(record, globals, format_kinds);
    case record_xf:
      if (record.data.size() < 4) return BiffStatus::damaged;
      // Cells refer to an XF by its position, so each one is kept in stream order; skipping one
      // would shift the formats of all that follow. The format id is the second field, after the
      // font.
      xf_formats.push_back(get16(record.data.data() + 2));
      return BiffStatus::ok;
    default:
      return BiffStatus::ok;
  }
}

BiffStatus read_globals(BiffRecordReader& reader, WorkbookGlobals& globals) {
  BiffRecord record;
  bool ended = false;
  BiffStatus status = next_biff_record(reader, record, ended);
  if (status != BiffStatus::ok) return status;
  if (ended) return BiffStatus::damaged;
  status = read_bof(record, globals);
  if (status != BiffStatus::ok) return status;
  std::unordered_map<std::uint16_t, CellKind> format_kinds;
  std::vector<std::uint16_t> xf_formats;
  bool done = false;
  while (!done) {
    status = next_biff_record(reader, record, ended);
    if (status != BiffStatus::ok) return status;
    // The globals have to close with their own EOF record; a stream that stops before it is
    // damaged.
    if (ended) return BiffStatus::damaged;
    status = read_global_record(reader, record, globals, format_kinds, xf_formats, done);
    if (status != BiffStatus::ok) return status;
  }
  // Kinds are settled only after the EOF, so FORMAT and XF records may come in either order. With
  // a FORMAT 164 classified as percent, XFs with the formats 0, 14 and 164 become number, date and
  // percent. A written FORMAT wins over the built-in meaning of its id.
  globals.xf_kinds.reserve(xf_formats.size());
  for (const std::uint16_t format : xf_formats) {
    const auto found = format_kinds.find(format);
    globals.xf_kinds.push_back(found != format_kinds.end() ? found->second
                                                           : kind_of_builtin_format(format));
  }
  return BiffStatus::ok;
}

}  // namespace

BiffStatus biff_status_of(CompoundStatus status) {
  switch (status) {
    case CompoundStatus::ok:
      return BiffStatus::ok;
    case CompoundStatus::read_failed:
      return BiffStatus::read_failed;
    case CompoundStatus::damaged:
    // A compound file without a workbook stream is reported as damaged too.
    case CompoundStatus::no_workbook:
      break;
  }
  return BiffStatus::damaged;
}

// Only pointers to `file` and `stream` are kept, so both must outlive the reading. The emptied
// block forces a fill at the first record. `offset` is not checked here: one past the end of the
// stream shows up as `ended` in `next_biff_record`.
void start_biff_records(BiffRecordReader& reader, CompoundFile& file,
                        const CompoundStream& stream, std::uint64_t offset) {
  reader.file = &file;
  reader.stream = &stream;
  reader.next = offset;
  reader.block.clear();
  reader.block_start = 0;
}

BiffStatus next_biff_record(BiffRecordReader& reader, BiffRecord& record, bool& ended) {
  bool present = false;
  BiffStatus status = ensure_in_block(reader, 4, present);
  // Fewer than four bytes left cannot hold a header and count as the end of the stream, not as
  // damage.
  ended = !present;
  if (status != BiffStatus::ok || ended) return status;
  const char* header = reader.block.data() + (reader.next - reader.block_start);
  // Type and size are copied out before the second `ensure_in_block`, which may refill the block
  // and leave `header` pointing at other bytes.
  const std::uint16_t type = get16(header);
  const std::uint16_t size = get16(header + 2);
  status = ensure_in_block(reader, 4u + size, present);
  if (status != BiffStatus::ok) return status;
  if (!present) return BiffStatus::damaged;
  record.type = type;
  record.offset = reader.next;
  record.data = std::string_view(reader.block).substr(
      static_cast<std::size_t>(reader.next - reader.block_start) + 4, size);
  // The size excludes the header: a record at offset 100 with size 8 has its data at 104 and the
  // next header at 112.
  reader.next += 4u + size;
  return BiffStatus::ok;
}

// `next` stays where it is, but the look ahead may refill the block, so the `data` of the record
// read before must not be used afterwards without a copy.
BiffStatus peek_biff_type(BiffRecordReader& reader, std::uint16_t& type) {
  bool present = false;
  const BiffStatus status = ensure_in_block(reader, 4, present);
  type = 0;
  if (status == BiffStatus::ok && present) {
    type = get16(reader.block.data() + (reader.next - reader.block_start));
  }
  return status;
}

BiffStatus read_workbook_globals(BiffRecordReader& reader, WorkbookGlobals& globals) {
  // Starting from defaults keeps sheets, strings and formats of an earlier workbook from mixing
  // with the new ones. After a failure `globals` holds whatever was read up to then.
  globals = WorkbookGlobals{};
  return read_globals(reader, globals);
}

void append_code_page_text(std::string_view bytes, std::uint16_t code_page, std::string& utf8) {
  if (code_page == 1251) {
    report::append_cp1251_as_utf8(bytes, utf8);
    return;
  }
  // Every code page other than 1251 is treated as Windows-1252. Bytes below 0x80 and from 0xA0 up
  // equal their Unicode code points; only those between go through the table, 0x85 for instance to
  // entry 5.
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    char32_t code_point = value;
    if (value >= 0x80 && value < 0xA0) code_point = cp1252_controls[value - 0x80];
    append_utf8(code_point, utf8);
  }
}

}  // namespace pricetrack::workbook
