// Any bytes as an XML document: its events read once from the whole document and once from
// pieces of a few bytes must be the same, end the same way, nest within the depth cap, and
// end every element they start; taking the common cells or shared strings whole must not
// change them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "support/xml_event_log.h"

namespace {

using testing_support::read_xml_event_log;
using testing_support::XmlEventLog;
using testing_support::XmlTaking;

XmlEventLog read_events(std::string_view bytes, std::size_t piece, XmlTaking taking = XmlTaking::nothing) {
  XmlEventLog events = read_xml_event_log(bytes, piece, taking);
  if (!events.structure_fault.empty()) fuzz::fail(events.structure_fault);
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const XmlEventLog whole = read_events(bytes, size + 1);
  const XmlEventLog pieces = read_events(bytes, 1 + size % 7);
  if (whole.status != pieces.status || whole.log != pieces.log) fuzz::fail("the events depend on where a piece ends");
  const XmlEventLog taken = read_events(bytes, 1 + size % 5, XmlTaking::cells);
  if (taken.status != whole.status || taken.log != whole.log) fuzz::fail("taking cells whole changed the events");
  const XmlEventLog strings = read_events(bytes, 1 + size % 3, XmlTaking::shared_strings);
  if (strings.status != whole.status || strings.log != whole.log) {
    fuzz::fail("taking shared strings whole changed the events");
  }
  return 0;
}
