/*
 * Turns a failure into console text plus, where a function returns one, the exit code, so a caller
 * can report and stop in one return statement; the error number is passed in by the caller, never
 * read from errno here.
 */
#include "status/reports.h"

#include <cerrno>

#include "messages/messages.h"
#include "platform/file_system.h"

namespace pricetrack {

ExitCode report_no_memory() {
  // ENOMEM is given outright because a caught std::bad_alloc carries no error number.
  console::report(msg::no_memory, ENOMEM);
  return ExitCode::no_memory;
}

ExitCode report_no_memory_for_price() {
  console::put_line(msg::no_memory_for_price);
  return ExitCode::no_memory;
}

ExitCode report_no_memory(MemoryUse use) {
  return use == MemoryUse::price_reading ? report_no_memory_for_price() : report_no_memory();
}

void report_open_failed(std::string_view name, int error) {
  console::report(msg::open_failed, {name, name}, error);
}

void print_access_hint(int error) {
  // Only the hint is dropped here; report_with_hint has already printed its message and still
  // returns output_failed.
  if (error == fs::file_in_use_error) return;
  console::print(console::Stream::out, msg::working_folder_hint, {fs::working_folder()});
  console::print(console::Stream::out, "\n");
}

ExitCode report_with_hint(std::string_view message, std::initializer_list<console::Arg> args,
                          int error) {
  console::report(message, args, error);
  print_access_hint(error);
  return ExitCode::output_failed;
}

ExitCode report_with_hint(std::string_view message, int error) {
  // The empty list selects the three-argument overload, for messages with nothing to fill in.
  return report_with_hint(message, {}, error);
}

}  // namespace pricetrack
