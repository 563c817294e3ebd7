// The `-a` and `-c` commands: the inputs of the file list merged by name, written as the next
// average file N.adat (the mean of each name's non-zero values) or result table N.csv (every
// value, one column per input file).
#include <cerrno>
#include <new>

#include "create_result/merge.h"
#include "keyed_files/keyed_files.h"
#include "main/commands.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "system_file/system_file.h"

namespace pricetrack {
namespace {

// The records in name order, and for a result table the row that one record is gathered in.
struct OutputOrder {
  std::vector<std::uint32_t> records;
  std::vector<std::int32_t> row;
};

void write_records(const MergeTable& table, OutputOrder& order, OutputFile& output) {
  for (const std::uint32_t record : order.records) {
    const std::string_view name = table.records[record].name_view();
    if (table.kind == MergeKind::average) {
      write_keyed_line(output, name, average_of(table.averages[record]));
      continue;
    }
    const std::int32_t* column_values = &value_at(table, record, 0);
    for (std::size_t slot = 0; slot < order.row.size(); ++slot) {
      order.row[slot] = column_values[slot << table.tile_shift];
    }
    write_table_row(output, name, order.row);
  }
}

ExitCode report_no_memory() {
  console::report(msg::no_memory, ENOMEM);
  return ExitCode::no_memory;
}

// Everything the output needs from memory is had before the system file is touched.
ExitCode write_output(const MergeTable& table, std::string_view extension) {
  OutputOrder order;
  OutputFile output;
  try {
    order.records = records_in_name_order(table);
    order.row.resize(table.kind == MergeKind::table ? table.files_count : 0);
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  if (!reserve_output_buffer(output)) return report_no_memory();

  const std::string_view key = table.kind == MergeKind::average ? average_file_key : result_file_key;
  SystemFile system_file;
  if (const ExitCode status = open_system_file(system_file, SystemFileCaller::averaging);
      status != ExitCode::ok) {
    return status;
  }
  std::string tmp_filename;
  if (const ExitCode status = next_file_name(system_file, key, extension, tmp_filename);
      status != ExitCode::ok) {
    return status;
  }

  if (const int error = open_output(tmp_filename, output); error != 0) {
    console::report(msg::open_failed, {tmp_filename, tmp_filename}, error);
    console::put_line(msg::access_hint);
    return ExitCode::output_failed;
  }
  write_records(table, order, output);
  if (const int error = close_output_durably(output); error != 0) {
    console::report(msg::write_failed, error);
    console::put_line(msg::access_hint);
    return ExitCode::output_failed;
  }
  if (const ExitCode status = update_system_file(system_file, key); status != ExitCode::ok) return status;
  console::print(console::Stream::out, msg::result_written, {tmp_filename});
  // Empty inputs give an empty output without any error; a user who expects figures is told.
  if (table.records.empty()) console::print(console::Stream::err, msg::warn_no_names, {tmp_filename});
  return ExitCode::ok;
}

}  // namespace

ExitCode create_result(std::span<const std::string> raw_files, int quantity,
                       std::string_view extension) {
  const bool average = extension == ".adat";
  FileChain chain;
  if (const ExitCode status = open_files(raw_files, average ? ".tdat" : ".adat", quantity, chain);
      status != ExitCode::ok) {
    return status;
  }
  if (chain.empty()) return ExitCode::ok;

  MergeTable table;
  ExitCode status = merge_files(chain, average ? MergeKind::average : MergeKind::table, table);
  if (status == ExitCode::ok) status = write_output(table, extension);
  close_files(chain);
  return status;
}

}  // namespace pricetrack
