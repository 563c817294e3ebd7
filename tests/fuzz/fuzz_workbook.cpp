// Any bytes as the sheet of a workbook: the first byte chooses .xlsx (even) or .ods (odd), the
// rest is the sheet's XML (.xlsx) or the document content (.ods), packed into a workbook made
// here. -o on it in large and in tiny blocks must end alike, print alike and write the same
// count file; a refusal (code 1) leaves no count file; --check writes nothing.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check/check_price_list.h"
#include "create_tdat/price_list_count.h"
#include "fuzz_support.h"

namespace {

// Low byte first, as ZIP stores its numbers: 0x1234 becomes 34 12.
void put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A ZIP of stored entries.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive, directory;
  for (const auto& [name, bytes] : entries) {
    // Checksum and lengths are worked out from the real bytes, so whatever the fuzzer supplies
    // sits in a consistent archive and the input is spent on the XML, not on the container.
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                      static_cast<uInt>(bytes.size())));
    // Taken before the local header is appended, because the directory record must point at where
    // that header starts.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    archive += "PK\3\4";
    put16(archive, 10), put16(archive, 0), put16(archive, 0), put16(archive, 0), put16(archive, 0);
    // The same length goes in twice, as compressed and uncompressed size, because stored entries
    // are not packed.
    put32(archive, crc), put32(archive, static_cast<std::uint32_t>(bytes.size()));
    put32(archive, static_cast<std::uint32_t>(bytes.size()));
    put16(archive, static_cast<unsigned>(name.size())), put16(archive, 0);
    archive += name + bytes;
    // The directory record is built alongside the entry and repeats its checksum, sizes and name;
    // it is kept apart because all the records follow the last entry.
    directory += "PK\1\2";
    put16(directory, 10), put16(directory, 10), put16(directory, 0), put16(directory, 0), put16(directory, 0);
    put16(directory, 0), put32(directory, crc), put32(directory, static_cast<std::uint32_t>(bytes.size()));
    put32(directory, static_cast<std::uint32_t>(bytes.size())), put16(directory, static_cast<unsigned>(name.size()));
    put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  std::string end = "PK\5\6";
  // The entry count is written twice, for this disk and for the whole archive. The directory's
  // offset is `archive.size()`, since it is joined on right after the entries.
  put16(end, 0), put16(end, 0), put16(end, static_cast<unsigned>(entries.size()));
  put16(end, static_cast<unsigned>(entries.size())), put32(end, static_cast<std::uint32_t>(directory.size()));
  put32(end, static_cast<std::uint32_t>(archive.size())), put16(end, 0);
  return archive + directory + end;
}

// Only `part` varies; the rest is fixed scaffolding that leads a reader to it. In the .xlsx both
// sheets carry the relationship id "s", so either one resolves to the same fuzzed part, and the
// shared strings give its cells indexes 0 to 2 to refer to.
std::string workbook_of(bool ods, const std::string& part) {
  if (ods) return stored_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", part}});
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return stored_zip({
      {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rels +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"s\"/><sheet name=\"T\" r:id=\"s\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + rels +
                                         "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"t\" Type=\"" +
                                         rels + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", "<sst><si><t>01. A</t></si><si><t>;;;;;</t></si><si><t>01.01 B</t></si></sst>"},
      {"xl/worksheets/sheet1.xml", part},
  });
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string count_file;
};

// Deleting both files first gives each run the same starting state, so differences come from the
// block size alone. A run that writes no count file yields "<missing>", which still compares equal
// between two such runs.
Outcome run(const std::string& name, std::size_t block_size) {
  fuzz::remove("1.tdat");
  fuzz::remove("files.dat");
  fuzz::set_block_size(block_size);
  Outcome outcome;
  outcome.status = pricetrack::exit_value(pricetrack::count_price_list(name));
  outcome.out = fuzz::take_output();
  outcome.count_file = fuzz::read_file("1.tdat");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  // Needs the scratch folder entered already, since the catching file is put there.
  fuzz::catch_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool ods = (data[0] & 1) != 0;
  const std::string part(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string name = ods ? "p.ods" : "p.xlsx";
  fuzz::write_file(name, workbook_of(ods, part));
  const Outcome large = run(name, std::size_t{1} << 16);
  if (large.status != 0 && large.status != 1) fuzz::fail("the -o run ended with " + std::to_string(large.status));
  // Blocks of 1 to 7 bytes, fixed by the input's size so that a finding can be repeated: 10 bytes
  // of input give blocks of 4.
  const Outcome small = run(name, 1 + size % 7);
  if (small.status != large.status || small.out != large.out || small.count_file != large.count_file) {
    fuzz::fail("the -o run of a workbook depends on where a block ends");
  }
  // This sees what the small run left; the comparison above has already matched the two runs'
  // count files.
  if (large.status == 1 && fuzz::exists("1.tdat")) fuzz::fail("a refused workbook left a count file");
  fuzz::set_block_size(std::size_t{1} << 16);
  // Clears what the -o runs left, so a file found afterwards can only come from --check.
  fuzz::remove("1.tdat");
  fuzz::remove("files.dat");
  const int checked = pricetrack::exit_value(pricetrack::check_price_list(name));
  // Discards the text of --check, which would otherwise be taken as output of the next input's
  // first run.
  fuzz::take_output();
  if (fuzz::exists("1.tdat") || fuzz::exists("files.dat")) fuzz::fail("--check wrote a file");
  // Only code 1 is compared, so --check may end with another nonzero code where -o ended with 0.
  if ((checked == 1) != (large.status == 1)) fuzz::fail("--check and -o disagree on whether the workbook reads");
  return 0;
}
