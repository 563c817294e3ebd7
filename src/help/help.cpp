#include "help/help.h"

#include <array>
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

void print_wrapped(std::string_view item, std::size_t indent) {
  console::print(Stream::out, "\n");
  console::print(Stream::out, std::string(indent, ' '));
  console::print(Stream::out, item);
}

// Copies the help file to standard output byte for byte; a directory counts as missing.
void print_help_file() {
  fs::File help_file;
  if (fs::open_for_reading("help.txt", help_file) != 0) {
    console::put_line(msg::help_file_missing);
    return;
  }
  char block[4096];
  for (;;) {
    const long long count = fs::read_block(help_file, block, sizeof block);
    if (count <= 0) break;  // a read error ends the text without a message
    console::print_cp866(Stream::out, std::string_view(block, static_cast<std::size_t>(count)));
  }
}

}  // namespace

void print_help(std::string_view program_title, int help_size) {
  const std::size_t title_length = program_title.size();

  // Continuation lines start under the first item, unless the title leaves no room for it.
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

  console::print(Stream::out, "\n\n%s", {program_title});
  if (title_length + msg::usage_help.view().size() > console_width) {
    print_wrapped(msg::usage_help, indent);
  } else {
    console::print(Stream::out, " ");
    console::print(Stream::out, msg::usage_help);
  }
  console::print(Stream::out, "\n\n");

  if (help_size != 0) print_help_file();
}

}  // namespace pricetrack
