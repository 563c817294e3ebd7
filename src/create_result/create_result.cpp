// The `-a` and `-c` commands: the inputs of the file list merged by name, written as the next
// average file N.adat (the mean of each name's non-zero values) or result table N.csv (every
// value, one column per input file).
#include "create_result/create_result.h"

#include <algorithm>
#include <span>
#include <new>

#include "create_result/merge.h"
#include "files_functions/files_functions.h"
#include "keyed_files/keyed_files.h"
#include "messages/messages.h"
#include "overwrite/overwrite_question.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "run_log/run_log.h"
#include "status/reports.h"
#include "system_file/system_file.h"

namespace pricetrack {
namespace {

// Rows of a result table are gathered this many at a time: for each input file, the values of
// rows that lie side by side in its column are read together, instead of one row's values 4 KiB
// and more apart.
constexpr std::size_t rows_per_gather = 16;

// The records in name order, and for a result table the rows being gathered, one after another.
struct OutputOrder {
  std::vector<std::uint32_t> records;
  std::vector<std::int32_t> rows;
};

void write_table_rows(const MergeTable& table, OutputOrder& order, OutputFile& output) {
  const std::size_t files_count = table.files_count;
  const std::int32_t* columns[rows_per_gather];
  for (std::size_t first = 0; first < order.records.size(); first += rows_per_gather) {
    const std::size_t count = std::min(rows_per_gather, order.records.size() - first);
    for (std::size_t row = 0; row < count; ++row) columns[row] = &value_at(table, order.records[first + row], 0);
    for (std::size_t slot = 0; slot < files_count; ++slot) {
      const std::size_t offset = slot << table.tile_shift;
      std::int32_t* gathered = order.rows.data() + slot;
      for (std::size_t row = 0; row < count; ++row) gathered[row * files_count] = columns[row][offset];
    }
    for (std::size_t row = 0; row < count; ++row) {
      write_table_row(output, table.records[order.records[first + row]].name_view(),
                      std::span(order.rows.data() + row * files_count, files_count));
    }
  }
}

void write_records(const MergeTable& table, OutputOrder& order, OutputFile& output) {
  if (table.kind == MergeKind::table) return write_table_rows(table, order, output);
  // Each name is stored as `write_keyed_line` writes it at the start of a line, quotes and
  // comma included.
  constexpr std::size_t longest_value = 11;  // "-2147483648"
  for (const std::uint32_t record : order.records) {
    const MergeRecord& known = table.records[record];
    write_text(output, std::string_view(known.usual_start(), known.usual_start_length()));
    const std::int32_t value = average_of(table.averages[record]);
    if (output.capacity - output.used < longest_value) {
      write_number(output, value);
    } else {
      char* const start = output.buffer.get() + output.used;
      output.used += static_cast<std::size_t>(format_int32(start, value) - start);
    }
    write_line_end(output);
  }
}

// The run's line in the run log: the file written and every file read, as they opened.
void log_merge_run(const MergeTable& table, const FileChain& chain, const std::string& written) {
  run_log::log_run([&](run_log::RunEntry& entry) {
    const std::string_view command = table.kind == MergeKind::average ? "-a" : "-c";
    entry.command = command;
    entry.written = written;
    for (const ChainedInput& input : chain) entry.inputs.push_back(run_log::name_as_utf8(input.path));
  });
}

// Everything the output needs from memory is had before the system file is touched.
ExitCode write_output(const MergeTable& table, const FileChain& chain, std::string_view extension) {
  OutputOrder order;
  OutputFile output;
  order.records = records_in_name_order(table);
  order.rows.resize(table.kind == MergeKind::table ? rows_per_gather * table.files_count : 0);
  reserve_output_buffer(output);
  output.write_out_early = true;

  const std::string_view key = table.kind == MergeKind::average ? average_file_key : result_file_key;
  SystemFile system_file;
  if (const ExitCode status = open_system_file(system_file, SystemFileCaller::averaging);
      status != ExitCode::ok) {
    return status;
  }
  std::string output_filename;
  if (const ExitCode status = next_file_name(system_file, key, extension, output_filename);
      status != ExitCode::ok) {
    return status;
  }

  // The counter says that this numbering has not written the file of its next number: it is
  // someone's own, or from before the counter was reset.
  if (fs::File existing; fs::open_for_reading(output_filename, existing) == 0) {
    bool replace = false;
    if (const ExitCode status = confirm_overwrite(output_filename, replace); !replace) return status;
  }
  PendingOutput pending;
  const int error = open_pending_output(output_filename, pending, output);
  if (error != 0) return report_with_hint(msg::open_failed, {output_filename, output_filename}, error);
  write_records(table, order, output);
  if (const int error = close_output_durably(output); error != 0) {
    return report_with_hint(msg::write_failed, error);
  }
  if (const ExitCode status = update_system_file(system_file, key, pending); status != ExitCode::ok) {
    return status;
  }
  log_merge_run(table, chain, output_filename);
  console::print(console::Stream::out, msg::result_written, {output_filename});
  // Empty inputs give an empty output without any error; a user who expects figures is told.
  if (table.records.empty()) console::print(console::Stream::err, msg::warn_no_names, {output_filename});
  std::int32_t utf8_file = -1;
  std::int32_t other_file = -1;
  if (files_in_different_charsets(table, utf8_file, other_file)) {
    console::print(console::Stream::err, msg::warn_mixed_charsets,
                   {chain[static_cast<std::size_t>(utf8_file)].path, chain[static_cast<std::size_t>(other_file)].path});
  }
  return ExitCode::ok;
}

ExitCode merge_and_write(std::span<const std::string> raw_files, int quantity, std::string_view extension) {
  const bool average = extension == ".adat";
  FileChain chain;
  if (const ExitCode status = open_files(raw_files, average ? ".tdat" : ".adat", quantity, chain);
      status != ExitCode::ok) {
    return status;
  }
  if (chain.empty()) return ExitCode::ok;

  MergeTable table;
  ExitCode status = merge_files(chain, average ? MergeKind::average : MergeKind::table, table);
  if (status == ExitCode::ok) status = write_output(table, chain, extension);
  close_files(chain);
  return status;
}

}  // namespace

// The edge of -a and -c: the one place where their memory running out is reported. The inputs,
// the lock and the temporary output are released on the way here.
ExitCode create_result(std::span<const std::string> raw_files, int quantity, std::string_view extension) {
  try {
    return merge_and_write(raw_files, quantity, extension);
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
}

}  // namespace pricetrack
