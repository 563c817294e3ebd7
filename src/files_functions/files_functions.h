// Opening input files with a default-extension fallback, the file chain of a file list, and
// the expansion of file-list arguments (names, numbers and numeric ranges) into that chain.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "status/exit_code.h"

namespace pricetrack {

// One input file of a file list.
struct ChainedInput {
  std::string name;     // as the file list gave it, for messages
  std::string path;     // what opened: the name, or the name with the default extension
  fs::File input;     // closed while too many inputs are open at once; reopened to be read
};

// The inputs in the order of the file-list arguments.
using FileChain = std::vector<ChainedInput>;

// Opens `filename` for reading, or else `filename` followed by `extension` (when it is not
// empty). When neither opens, reports it and returns bad_input.
ExitCode open_file(ChainedInput& file, const std::string& filename, std::string_view extension);

// Appends an open input to the chain. Throws std::bad_alloc, the input closed.
void next_file(FileChain& chain, ChainedInput&& file);

void close_files(FileChain& chain);

// Opens `file` again when it was closed to spare the open-file limit; bad_input (reported)
// when it no longer opens.
ExitCode reopen_file(ChainedInput& file);

// Opens every file that the file-list arguments 2 to `quantity` + 1 of `raw_files` name, each
// with the default `extension` as fallback, into `chain`: bad_input when a name does not open
// or a range is malformed (reported), the chain then closed. Throws std::bad_alloc; the
// chain's files close as it goes.
ExitCode open_files(std::span<const std::string> raw_files, std::string_view extension, int quantity,
                    FileChain& chain);

}  // namespace pricetrack
