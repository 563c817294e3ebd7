#include "help/help.h"

#include <array>
#include <new>
#include <string>

#include "messages/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace pricetrack {
namespace {

using console::Stream;

constexpr std::size_t console_width = 78;
constexpr std::size_t wide_title_indent = 10;

// The command items share the first usage line; the help item stands on the second.
constexpr std::array<std::string_view, 3> command_items = {msg::usage_open, msg::usage_average,
                                                           msg::usage_combine};

// Each of these stands alone after the title on a usage line of its own.
constexpr std::array<std::string_view, 3> single_items = {msg::usage_help, msg::usage_report,
                                                          msg::usage_check};

void print_wrapped(std::string_view item, std::size_t indent) {
  console::print(Stream::out, "\n");
  console::print(Stream::out, std::string(indent, ' '));
  console::print(Stream::out, item);
}

// The help file of the working folder, else the one beside the program (the Windows zip, a
// build tree), else the one installed with it (bin/../share/doc/pricetrack).
bool open_help_file(fs::File& help_file) {
  if (fs::open_for_reading("help.txt", help_file) == 0) return true;
  try {
    const std::string program_folder = fs::program_folder();
    if (program_folder.empty()) return false;
    for (const char* beside : {"help.txt", "../share/doc/pricetrack/help.txt"}) {
      if (fs::open_for_reading(program_folder + beside, help_file) == 0) return true;
    }
  } catch (const std::bad_alloc&) {
    // Only the folders to look in are lost; the help file is then missing.
  }
  return false;
}

// Copies the help file to standard output byte for byte; a directory counts as missing.
void print_help_file() {
  fs::File help_file;
  if (!open_help_file(help_file)) {
    console::put_line(msg::help_file_missing);
    return;
  }
  char block[4096];
  for (;;) {
    std::size_t count = 0;
    // A read error ends the text without a message.
    if (fs::read_block(help_file, block, sizeof block, count) != 0 || count == 0) break;
    console::print_cp866(Stream::out, std::string_view(block, count));
  }
}

}  // namespace

void print_help(std::string_view program_title, HelpFile help_file) {
  const std::size_t title_length = program_title.size();

  // Continuation lines start one column past the title, unless the title and the last item
  // together are wider than the console: then every continuation starts at the fixed indent.
  std::size_t indent = 0;
  for (const std::string_view item : command_items) {
    indent = item.size() + title_length > console_width ? wide_title_indent : title_length + 1;
  }

  console::print(Stream::out, msg::usage_heading);
  console::print(Stream::out, "%s", {program_title});

  // The space printed before an item is not counted against the width.
  std::size_t line_length = title_length;
  for (const std::string_view item : command_items) {
    line_length += item.size();
    if (line_length <= console_width) {
      console::print(Stream::out, " ");
      console::print(Stream::out, item);
    } else {
      print_wrapped(item, indent);
      line_length = item.size() + indent;
    }
  }

  console::print(Stream::out, "\n\n");
  // The help item's line, then one line for each of the later commands, laid out alike.
  for (const std::string_view item : single_items) {
    console::print(Stream::out, "%s", {program_title});
    if (title_length + item.size() > console_width) {
      print_wrapped(item, indent);
    } else {
      console::print(Stream::out, " ");
      console::print(Stream::out, item);
    }
    console::print(Stream::out, "\n\n");
  }

  if (help_file == HelpFile::appended) print_help_file();
}

}  // namespace pricetrack
