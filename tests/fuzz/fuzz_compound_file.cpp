// A compound file read for its workbook stream. Whatever the bytes, the reader must end with a
// status (never loop, never read outside them), and a stream it resolves must read the same in
// one piece as in small pieces, which go sector by sector where the whole read joins the
// sectors that follow each other in the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "workbook/compound_file.h"
#include "workbook/xls_workbook.h"

using namespace pricetrack::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view view(bytes);
  CompoundFile file;
  if (open_compound_file(memory_byte_source(view), file) != CompoundStatus::ok) return 0;
  CompoundStream stream;
  bool is_book = false;
  if (find_workbook_stream(file, stream, is_book) != CompoundStatus::ok) return 0;
  if (stream.size > (16u << 20)) return 0;
  std::string whole(static_cast<std::size_t>(stream.size), '\0');
  const CompoundStatus status = read_stream(file, stream, 0, whole.data(), whole.size());
  std::string pieces(whole.size(), '\0');
  CompoundStatus piece_status = CompoundStatus::ok;
  for (std::size_t at = 0; at < pieces.size() && piece_status == CompoundStatus::ok; at += 61) {
    const std::size_t count = std::min<std::size_t>(61, pieces.size() - at);
    piece_status = read_stream(file, stream, at, pieces.data() + at, count);
  }
  if (status != piece_status || (status == CompoundStatus::ok && whole != pieces)) std::abort();
  // A read past the stream's end is refused, never served.
  char byte = 0;
  if (read_stream(file, stream, stream.size, &byte, 1) != CompoundStatus::damaged) std::abort();
  return 0;
}
