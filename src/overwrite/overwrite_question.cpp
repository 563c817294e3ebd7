#include "overwrite/overwrite_question.h"

#include <algorithm>

#include "messages/messages.h"
#include "platform/console.h"

namespace pricetrack {
namespace {

// Enough of a reply to see its first letter after a few blanks; the rest of the line is read
// and dropped, so that nothing of it is left for the shell.
constexpr std::size_t reply_limit = 64;

std::string_view without_line_end(std::string_view reply, bool& had_line_end) {
  had_line_end = reply.ends_with('\n');
  if (had_line_end) reply.remove_suffix(1);
  if (reply.ends_with('\r')) reply.remove_suffix(1);
  return reply;
}

std::string_view after_blanks(std::string_view reply) {
  const std::size_t first = reply.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : reply.substr(first);
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> letters) {
  return std::any_of(letters.begin(), letters.end(),
                     [text](std::string_view letter) { return text.starts_with(letter); });
}

bool reply_declines_clearly(std::string_view reply_utf8) {
  bool had_line_end = false;
  return starts_with_any(after_blanks(without_line_end(reply_utf8, had_line_end)),
                         {"n", "N", "н", "Н", "т", "Т"});
}

// The question's line is ended by the reply's own line end; a question left without a reply
// (standard input at its end, or no memory to read the reply into) has it ended here, before
// whatever the run prints next.
struct UnansweredQuestion {
  bool answered = false;

  UnansweredQuestion() = default;
  UnansweredQuestion(const UnansweredQuestion&) = delete;
  UnansweredQuestion& operator=(const UnansweredQuestion&) = delete;
  ~UnansweredQuestion() {
    if (!answered) console::print(console::Stream::out, "\n");
  }
};

}  // namespace

void print_existing_file_line(std::string_view file_name, std::string_view origin) {
  if (origin.empty()) return console::print_question(msg::file_exists, {file_name});
  console::print_question(msg::file_exists_with_origin, {file_name, origin});
}

bool reply_accepts(std::string_view reply_utf8) {
  bool had_line_end = false;
  const std::string_view reply = without_line_end(reply_utf8, had_line_end);
  if (reply.empty()) return had_line_end;
  return starts_with_any(after_blanks(reply), {"y", "Y", "д", "Д"});
}

bool readings_accept(const std::vector<std::string>& readings) {
  return std::any_of(readings.begin(), readings.end(), [](const std::string& r) { return reply_accepts(r); }) &&
         std::none_of(readings.begin(), readings.end(),
                      [](const std::string& r) { return reply_declines_clearly(r); });
}

ExitCode confirm_overwrite(std::string_view file_name, bool& replace, std::string_view origin) {
  replace = false;
  print_existing_file_line(file_name, origin);
  console::print_question(msg::overwrite_prompt);
  UnansweredQuestion question;
  std::vector<std::string> readings;
  // No reply can be read: nothing is replaced without one.
  if (!console::read_reply(readings, reply_limit)) return ExitCode::bad_input;
  question.answered = true;
  replace = readings_accept(readings);
  return ExitCode::ok;
}

}  // namespace pricetrack
