// The reports that end an operation with a status, written once for every unit: memory
// exhausted, a file that does not open, an output that failed with the hint about the working
// folder. This unit sits below every other; it prints through the console and nothing else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/console.h"
#include "status/exit_code.h"

namespace pricetrack {

// The memory message on standard error; returns no_memory.
ExitCode report_no_memory();

// The memory message of a price list's reading, on standard output with the run's other lines;
// returns no_memory.
ExitCode report_no_memory_for_price();

// What the memory that ran out was for, in a command that reads a price list (-o, --check): its
// reading (the reading's buffers, a workbook's readers) or the run around it (the system file,
// the reply, the section lists). Each has its own message.
enum class MemoryUse : std::uint8_t { run, price_reading };

// The memory message of `use`; returns no_memory.
ExitCode report_no_memory(MemoryUse use);

// The file `name` did not open: the message naming it, and the system's text for `error`.
void report_open_failed(std::string_view name, int error);

// The hint after a file of the working folder (an output file, files.dat) could not be made,
// written, renamed or closed: the working folder by its path, and its disk's free space. A file
// that another program holds open (`error`) has had its own line instead.
void print_access_hint(int error);

// The filled `message` with the system's text for `error`, then the hint; returns output_failed.
ExitCode report_with_hint(std::string_view message, std::initializer_list<console::Arg> args,
                          int error);
ExitCode report_with_hint(std::string_view message, int error);

}  // namespace pricetrack
