// Any bytes as an XML document: its events read once from the whole document and once from
// pieces of a few bytes must be the same, end the same way, nest within the depth cap, and
// end every element they start; taking the common cells or shared strings whole must not
// change them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "workbook/xml_reader.h"

namespace {

using namespace pricetrack::workbook;

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t piece = 0;
};

long long fill(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<Source*>(context);
  const std::size_t count = std::min({size, source.piece, source.bytes.size() - source.at});
  source.bytes.copy(buffer, count, source.at);
  source.at += count;
  return static_cast<long long>(count);
}

struct Events {
  XmlStatus status = XmlStatus::ok;
  std::string log;  // events with their names, attributes and texts, texts joined
};

enum class Taking { nothing, cells, shared_strings };

Events read_events(std::string_view bytes, std::size_t piece, Taking taking = Taking::nothing) {
  Source source{bytes, 0, piece};
  XmlReader reader;
  start_xml_reader(reader, pricetrack::BlockProducer{fill, &source});
  Events events;
  std::vector<std::string> open;
  std::string text;
  XmlSimpleCell cell;
  std::string_view string_text;
  for (;;) {
    const std::uint32_t depth = reader.depth - (reader.event == XmlEvent::end ? 1 : 0);
    const bool may_take = reader.event != XmlEvent::finished;
    if (taking == Taking::shared_strings && may_take && take_simple_shared_string(reader, depth, string_text)) {
      if (!text.empty()) events.log += "T" + text + '\0';
      text.clear();
      events.log += std::string("Ssi") + '\0' + "St" + '\0';
      // The text follows "<t>" or the closing quote of xml:space="preserve".
      if (string_text.data()[-2] != 't') events.log += std::string("Aspace=preserve") + '\0';
      if (!string_text.empty()) events.log += "T" + std::string(string_text) + '\0';
      events.log += std::string("Et") + '\0' + "Esi" + '\0';
      continue;
    }
    if (taking == Taking::cells && may_take && take_simple_cell(reader, depth, cell)) {
      if (!text.empty()) events.log += "T" + text + '\0';
      text.clear();
      events.log += std::string("Sc") + '\0';
      for (std::size_t i = 0; i < cell.attribute_count; ++i) {
        events.log += "A" + std::string(cell.attributes[i].name) + '=' + std::string(cell.attributes[i].value) + '\0';
      }
      events.log += std::string("Sv") + '\0';
      if (!cell.value.empty()) events.log += "T" + std::string(cell.value) + '\0';
      events.log += std::string("Ev") + '\0' + "Ec" + '\0';
      continue;
    }
    events.status = next_xml_event(reader);
    if (events.status != XmlStatus::ok) break;
    if (reader.event == XmlEvent::text) {
      text.append(reader.text);
      continue;
    }
    if (!text.empty()) events.log += "T" + text + '\0';
    text.clear();
    if (reader.event == XmlEvent::finished) {
      if (!open.empty()) fuzz::fail("the document ended with elements open");
      break;
    }
    if (reader.depth > max_xml_depth) fuzz::fail("deeper than the cap");
    if (reader.event == XmlEvent::start) {
      open.emplace_back(reader.name);
      events.log += "S" + std::string(reader.name) + '\0';
      for (const XmlAttribute& attribute : reader.attributes) {
        events.log += "A" + std::string(attribute.name) + '=' + std::string(attribute.value) + '\0';
      }
    } else {
      if (open.empty() || open.back() != reader.name) fuzz::fail("an end without its start");
      open.pop_back();
      events.log += "E" + std::string(reader.name) + '\0';
    }
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Events whole = read_events(bytes, size + 1);
  const Events pieces = read_events(bytes, 1 + size % 7);
  if (whole.status != pieces.status || whole.log != pieces.log) fuzz::fail("the events depend on where a piece ends");
  const Events taken = read_events(bytes, 1 + size % 5, Taking::cells);
  if (taken.status != whole.status || taken.log != whole.log) fuzz::fail("taking cells whole changed the events");
  const Events strings = read_events(bytes, 1 + size % 3, Taking::shared_strings);
  if (strings.status != whole.status || strings.log != whole.log) {
    fuzz::fail("taking shared strings whole changed the events");
  }
  return 0;
}
