// An .xls workbook opened for its sheets: the compound file over the file's bytes, the
// workbook stream found in it, and the stream's globals (sheets, shared strings, formats).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "workbook/biff_reader.h"
#include "workbook/compound_file.h"

namespace pricetrack::workbook {

enum class XlsStatus : std::uint8_t {
  ok,
  damaged,
  encrypted,
  too_old,
  no_workbook,  // a compound file of another kind (a text document, say)
  read_failed,  // the system's error number in the compound file's `error`
};

// The widest sheet the format holds; a cell beyond it is a damaged file.
inline constexpr std::uint32_t xls_max_columns = 256;

struct XlsWorkbook {
  CompoundFile compound;
  CompoundStream stream;
  WorkbookGlobals globals;
};

XlsStatus xls_status_of(BiffStatus status);

// A ByteSource over bytes in memory (`bytes` must outlive it).
ByteSource memory_byte_source(const std::string_view& bytes);

// A ByteSource over `file` (which must outlive it), whose size is learnt by a seek to its end:
// 0 or the system's error number.
int file_byte_source(fs::File& file, ByteSource& source);

// Opens the compound file and reads the workbook stream's globals. Memory running out is
// std::bad_alloc, never a status.
XlsStatus open_xls_workbook(const ByteSource& source, XlsWorkbook& workbook);

// True when the file begins with the first record of a workbook of Excel 2 to 4, which keep
// their records in the file itself, with no compound file around them.
bool is_bare_old_workbook(std::string_view head);

}  // namespace pricetrack::workbook
