// A file the tool writes, through one large buffer. Write errors are kept and reported when
// the file is closed, which is where a full disk shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace pricetrack {

struct OutputFile {
  fs::File file;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  int error = 0;  // the first write error
};

// Creates or empties the file; 0 or the error number (ENOMEM when no buffer could be had).
int open_output(const std::string& path, OutputFile& output);

void write_text(OutputFile& output, std::string_view text);
void write_number(OutputFile& output, std::int64_t number);
void write_line_end(OutputFile& output);

// Writes what is buffered and closes the file: 0, or the first error of any write or of the close.
int close_output(OutputFile& output);

}  // namespace pricetrack
