// The XML reader's events written out as one log, for the tests and the fuzz target that hold
// its fast paths (a sheet's cell, a shared string taken whole) to the plain events: a document
// read in pieces of any size, with or without a fast path, must give the same log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "workbook/xml_reader.h"

namespace testing_support {

enum class XmlTaking { nothing, cells, shared_strings };

struct XmlEventLog {
  pricetrack::workbook::XmlStatus status = pricetrack::workbook::XmlStatus::ok;
  std::string log;             // events with their names, attributes and texts, each ended by NUL
  std::size_t taken = 0;       // cells or strings the fast path took
  std::string structure_fault; // the first end without its start, depth beyond the cap, or
                               // document ended with elements open; empty when none
};

// Reads `bytes` handed to the reader `piece` bytes at a time. A taken cell or string is logged
// as the events its bytes make; the texts of one run are joined, since the plain reader may cut
// a text where a piece ends.
XmlEventLog read_xml_event_log(std::string_view bytes, std::size_t piece, XmlTaking taking = XmlTaking::nothing);

}  // namespace testing_support
