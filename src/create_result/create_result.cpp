// The `-a` and `-c` commands: the inputs of the file list merged by name, written as the next
// average file N.adat (the mean of each name's non-zero values) or result table N.csv (every
// value, one column per input file).
#include "create_result/merge.h"
#include "keyed_files/keyed_files.h"
#include "main/commands.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "system_file/system_file.h"

namespace pricetrack {
namespace {

void write_records(const MergeTable& table, OutputFile& output) {
  std::vector<std::int32_t> row(table.kind == MergeKind::table ? table.files_count : 0);
  for (const std::uint32_t record : records_in_name_order(table)) {
    const std::string_view name = table.records[record].name_view();
    if (table.kind == MergeKind::average) {
      write_keyed_line(output, name, average_of(table.records[record].average));
      continue;
    }
    for (std::size_t slot = 0; slot < row.size(); ++slot) row[slot] = value_at(table, record, slot);
    write_table_row(output, name, row);
  }
}

int write_output(const MergeTable& table, std::string_view extension) {
  const std::string_view key = table.kind == MergeKind::average ? average_file_key : result_file_key;
  SystemFile system_file;
  if (open_system_file(system_file, SystemFileCaller::averaging) != 0) return 3;
  std::string tmp_filename;
  if (next_file_name(system_file, key, extension, tmp_filename) != 0) return 3;

  OutputFile output;
  if (const int error = open_output(tmp_filename, output); error != 0) {
    console::report(msg::open_failed, {tmp_filename, tmp_filename}, error);
    return 3;
  }
  write_records(table, output);
  if (const int error = close_output(output); error != 0) {
    console::report(msg::write_failed, error);
    console::put_line(msg::access_hint);
    return 3;
  }
  if (update_system_file(system_file, key) != 0) return 3;
  console::print(console::Stream::out, msg::result_written, {tmp_filename});
  return 0;
}

}  // namespace

int create_result(std::span<const std::string> raw_files, int quantity, std::string_view extension) {
  const bool average = extension == ".adat";
  FileChain chain;
  if (const int status = open_files(raw_files, average ? ".tdat" : ".adat", quantity, chain); status != 0) {
    return status;
  }
  if (chain.empty()) return 0;

  MergeTable table;
  int status = merge_files(chain, average ? MergeKind::average : MergeKind::table, table);
  if (status == 0) status = write_output(table, extension);
  close_files(chain);
  return status;
}

}  // namespace pricetrack
