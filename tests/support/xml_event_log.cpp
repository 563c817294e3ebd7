/*
 * Runs the XML reader over a byte string and writes what it reports as one comparable log. Each
 * turn of the loop offers the current position to the chosen fast path first and reads a plain
 * event only when that declines. Both ways end in log_event, so a taken cell or string is spelled
 * out as the start, attribute, text and end records its plain events would give.
 */
#include "support/xml_event_log.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testing_support {
namespace {

using namespace pricetrack::workbook;

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t piece = 0;
};

// The count is the smallest of the buffer, `piece` and the bytes left, so it is 0 once all bytes
// are handed out, and at once when `piece` is 0.
long long fill(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<Source*>(context);
  const std::size_t count = std::min({size, source.piece, source.bytes.size() - source.at});
  source.bytes.copy(buffer, count, source.at);
  source.at += count;
  return static_cast<long long>(count);
}

// An attribute "space" with the value "preserve" becomes "Aspace=preserve" and a NUL. Texts arrive
// in `name`.
void log_event(std::string& log, char kind, std::string_view name, std::string_view value = {}) {
  log.push_back(kind);
  log.append(name);
  if (kind == 'A') log.push_back('=');
  log.append(value);
  log.push_back('\0');
}

void note_fault(XmlEventLog& events, const char* fault) {
  if (events.structure_fault.empty()) events.structure_fault = fault;
}

}  // namespace

XmlEventLog read_xml_event_log(std::string_view bytes, std::size_t piece, XmlTaking taking) {
  Source source{bytes, 0, piece};
  XmlReader reader;
  start_xml_reader(reader, pricetrack::BlockProducer{fill, &source});
  XmlEventLog events;
  std::vector<std::string> open;
  std::string text;
  // Runs before any other record is logged, so the joined text keeps its place. An empty text
  // leaves no record.
  auto flush = [&]() {
    if (!text.empty()) log_event(events.log, 'T', text);
    text.clear();
  };
  XmlSimpleCell cell;
  std::string_view string_text;
  for (;;) {
    // At an end event the reader's depth still counts the element just closed, so it is taken off
    // here.
    const std::uint32_t depth = reader.depth - (reader.event == XmlEvent::end ? 1 : 0);
    const bool may_take = reader.event != XmlEvent::finished;
    if (taking == XmlTaking::shared_strings && may_take && take_simple_shared_string(reader, depth, string_text)) {
      ++events.taken;
      flush();
      log_event(events.log, 'S', "si");
      log_event(events.log, 'S', "t");
      // The text follows "<t>" or the closing quote of xml:space="preserve".
      if (string_text.data()[-2] != 't') log_event(events.log, 'A', "space", "preserve");
      if (!string_text.empty()) log_event(events.log, 'T', string_text);
      log_event(events.log, 'E', "t");
      log_event(events.log, 'E', "si");
      continue;
    }
    if (taking == XmlTaking::cells && may_take && take_simple_cell(reader, depth, cell)) {
      ++events.taken;
      flush();
      log_event(events.log, 'S', "c");
      for (std::size_t i = 0; i < cell.attribute_count; ++i) {
        log_event(events.log, 'A', cell.attributes[i].name, cell.attributes[i].value);
      }
      log_event(events.log, 'S', "v");
      if (!cell.value.empty()) log_event(events.log, 'T', cell.value);
      log_event(events.log, 'E', "v");
      log_event(events.log, 'E', "c");
      continue;
    }
    // A failing status leaves the loop before the flush, so text gathered until then stays out of
    // the log.
    events.status = next_xml_event(reader);
    if (events.status != XmlStatus::ok) break;
    if (reader.event == XmlEvent::text) {
      text.append(reader.text);
      continue;
    }
    flush();
    if (reader.event == XmlEvent::finished) {
      if (!open.empty()) note_fault(events, "the document ended with elements open");
      break;
    }
    if (reader.depth > max_xml_depth) note_fault(events, "deeper than the cap");
    if (reader.event == XmlEvent::start) {
      open.emplace_back(reader.name);
      log_event(events.log, 'S', reader.name);
      for (const XmlAttribute& attribute : reader.attributes) {
        log_event(events.log, 'A', attribute.name, attribute.value);
      }
    } else {
      if (open.empty() || open.back() != reader.name) {
        note_fault(events, "an end without its start");
      } else {
        open.pop_back();
      }
      log_event(events.log, 'E', reader.name);
    }
  }
  return events;
}

}  // namespace testing_support
