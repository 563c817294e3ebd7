// A small streaming reader of the XML that office programs write for a workbook's parts: one
// event at a time (start tag with its attributes, end tag, text) from bytes pulled block by
// block, entities and character references decoded, CDATA as text. Document type and entity
// declarations are refused, and so is nesting deeper than `max_xml_depth`, so that a hostile
// part can make the reader neither expand text nor recurse without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace pricetrack::workbook {

inline constexpr std::uint32_t max_xml_depth = 256;
// No tag or run of text may be longer than this.
inline constexpr std::size_t max_xml_token = std::size_t{64} << 20;

enum class XmlStatus : std::uint8_t {
  ok,
  broken,         // not well-formed XML
  declarations,   // a document type or entity declaration
  too_deep,
  too_long,
  source_failed,  // the byte source returned -1; its owner knows why
};

enum class XmlEvent : std::uint8_t { start, end, text, finished };

struct XmlAttribute {
  std::string_view name;   // without its namespace prefix
  std::string_view value;  // decoded
};

struct XmlReader {
  BlockProducer source;
  std::string buffer;
  std::size_t position = 0;  // next byte to read in `buffer`
  std::size_t filled = 0;
  bool source_ended = false;
  bool started = false;
  bool root_seen = false;

  // The current event. Names are given without their namespace prefix: the parts name their
  // elements in one vocabulary each, whatever prefix a writer binds it to.
  XmlEvent event = XmlEvent::finished;
  std::string_view name;
  std::vector<XmlAttribute> attributes;
  std::string_view text;
  bool self_closing = false;

  std::uint32_t depth = 0;     // elements open around the current event's position
  std::string open_names;      // the qualified names of the open elements, each ended by '\0'
  std::vector<std::size_t> name_starts;
  std::string decoded;         // decoded text and attribute values of the current event
  XmlStatus status = XmlStatus::ok;
};

// Starts reading the bytes `source` makes.
void start_xml_reader(XmlReader& reader, BlockProducer source);

// Moves to the next event: ok (see `reader.event`; `finished` at the end of a well-formed
// document) or the reason the document cannot be read, kept in `reader.status`. A
// self-closing element gives a start event and then an end event. Memory running out is
// std::bad_alloc, from the source's fill too.
XmlStatus next_xml_event(XmlReader& reader);

// The value of the attribute of the current start event named `name` (without prefix), or
// null when it has none.
const std::string_view* xml_attribute(const XmlReader& reader, std::string_view name);

// Skips the rest of the element whose start event is current, its end event included.
XmlStatus skip_xml_element(XmlReader& reader);

// A cell in the shape machine-written sheet XML gives nearly every cell, taken whole:
// <c r="B17" s="3" t="s"><v>123</v></c>.
struct XmlSimpleCell {
  XmlAttribute attributes[3];  // r, s and t in document order, each at most once
  std::size_t attribute_count = 0;
  std::string_view value;      // the text of <v>, which needs no decoding
};

// Performance-critical: guarded by XmlSimpleCellTest (tests/workbook/xml_reader_test.cpp) and
// the fuzz target fuzz_xml_reader, which compare it with the events of the same bytes.
// When the bytes already read begin, at depth `parent_depth`, with a cell of exactly that shape
// (unprefixed names; values and text without references, CR or, in values, tab and LF), consumes
// it and returns true: the reader then stands where the cell's end event would have left it,
// with an empty text event current, and `cell` stays valid until the next call. Otherwise
// false, and nothing has changed; the plain events read the cell.
bool take_simple_cell(XmlReader& reader, std::uint32_t parent_depth, XmlSimpleCell& cell);

// Performance-critical: guarded by XmlSimpleSharedStringTest (tests/workbook/xml_reader_test.cpp)
// and the fuzz target fuzz_xml_reader, which compare it with the events of the same bytes.
// When the bytes already read begin, at depth `parent_depth`, with a shared string of exactly
// the shape machine-written tables give nearly every string, <si><t>TEXT</t></si> or
// <si><t xml:space="preserve">TEXT</t></si> (unprefixed names, TEXT without references or CR),
// consumes it and returns true: the reader then stands where the end event of </si> would have
// left it, with an empty text event current, and `text` (TEXT as written) stays valid until the
// next call. Otherwise false, and nothing has changed; the plain events read the string.
bool take_simple_shared_string(XmlReader& reader, std::uint32_t parent_depth, std::string_view& text);

}  // namespace pricetrack::workbook
