// Performance-critical: the fast paths of the common cell and shared string (take_simple_cell,
// take_simple_shared_string) are held to the plain events by XmlSimpleCellTest and
// XmlSimpleSharedStringTest (tests/workbook/xml_reader_test.cpp) and by fuzz_xml_reader.
#include "workbook/xml_reader.h"

#include <algorithm>
#include <cstring>

namespace pricetrack::workbook {
namespace {

constexpr std::size_t first_buffer_size = std::size_t{1} << 18;

// Where `c` first stands in the `size` bytes at `bytes`, or null. Most distances in sheet XML
// are a few bytes, which a plain loop covers faster than a call; longer ones go to memchr.
inline const char* find_byte(const char* bytes, std::size_t size, char c) {
  const std::size_t near = size < 24 ? size : 24;
  for (std::size_t i = 0; i < near; ++i) {
    if (bytes[i] == c) return bytes + i;
  }
  if (near == size) return nullptr;
  return static_cast<const char*>(std::memchr(bytes + near, c, size - near));
}

// The bytes that end a name, and white space: one table look-up instead of a row of tests.
struct ByteClasses {
  bool name_end[256] = {};
  bool space[256] = {};
  bool text_special[256] = {};       // what text must be decoded for
  bool attribute_special[256] = {};  // what an attribute value must be decoded for
  bool text_end[256] = {};           // where a fast path's undecoded text stops
  bool attribute_value_stop[256] = {};  // where a fast path's attribute value may stop
  constexpr ByteClasses() {
    for (const unsigned char c : {'&', '<', '\t', '\n', '\r', '"', '\''}) attribute_value_stop[c] = true;
    for (const unsigned char c : {'&', '\r'}) text_special[c] = true;
    for (const unsigned char c : {'&', '\r', '<'}) text_end[c] = true;
    for (const unsigned char c : {'&', '<', '\t', '\n', '\r'}) attribute_special[c] = true;
    for (const unsigned char c : {' ', '\t', '\n', '\r'}) space[c] = name_end[c] = true;
    for (const unsigned char c : {'=', '>', '/', '<', '"', '\'', '&'}) name_end[c] = true;
  }
};
constexpr ByteClasses byte_classes;

bool any_of_class(std::string_view bytes, const bool (&special)[256]) {
  for (const char c : bytes) {
    if (special[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

XmlStatus fail(XmlReader& reader, XmlStatus status) {
  reader.status = status;
  return status;
}

// Moves the unread bytes to the front of the buffer and reads more behind them, growing the
// buffer when they fill it. False at the end of the source (or on failure, in `status`).
bool read_more(XmlReader& reader) {
  if (reader.source_ended) return false;
  const std::size_t unread = reader.filled - reader.position;
  if (reader.position > 0) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.position, unread);
    reader.position = 0;
    reader.filled = unread;
  }
  if (reader.filled == reader.buffer.size()) {
    if (reader.buffer.size() >= max_xml_token) {
      fail(reader, XmlStatus::too_long);
      return false;
    }
    reader.buffer.resize(std::max(first_buffer_size, reader.buffer.size() * 2));
  }
  const long long count = reader.source.fill(reader.source.context, reader.buffer.data() + reader.filled,
                                             reader.buffer.size() - reader.filled);
  if (count < 0) {
    fail(reader, XmlStatus::source_failed);
    return false;
  }
  if (count == 0) {
    reader.source_ended = true;
    return false;
  }
  reader.filled += static_cast<std::size_t>(count);
  return true;
}

std::string_view unread(const XmlReader& reader) {
  return std::string_view(reader.buffer.data() + reader.position, reader.filled - reader.position);
}

// The length of the token that starts the unread bytes and ends with `terminator` (included),
// reading more as needed; 0 when the document ends first.
std::size_t token_ending_with(XmlReader& reader, std::string_view terminator, std::size_t from) {
  for (;;) {
    const std::size_t found = unread(reader).find(terminator, from);
    if (found != std::string_view::npos) return found + terminator.size();
    const std::size_t searched = reader.filled - reader.position;
    if (!read_more(reader)) return 0;
    from = searched >= terminator.size() ? searched - terminator.size() + 1 : 0;
  }
}

// The same for a one-byte terminator, the common case of text and end tags.
std::size_t token_ending_with_byte(XmlReader& reader, char terminator) {
  std::size_t from = 0;
  for (;;) {
    const char* start = reader.buffer.data() + reader.position;
    const std::size_t available = reader.filled - reader.position;
    const char* found = find_byte(start + from, available - from, terminator);
    if (found != nullptr) return static_cast<std::size_t>(found - start) + 1;
    from = available;
    if (!read_more(reader)) return 0;
  }
}

// The length of a start tag, up to its '>' outside the quotes of its attribute values.
std::size_t start_tag_length(XmlReader& reader) {
  std::size_t at = 1;
  char quote = 0;
  for (;;) {
    const std::string_view bytes = unread(reader);
    while (at < bytes.size()) {
      if (quote != 0) {
        // An attribute value runs to its closing quote, found in one search.
        const char* end = find_byte(bytes.data() + at, bytes.size() - at, quote);
        if (end == nullptr) {
          at = bytes.size();
          break;
        }
        at = static_cast<std::size_t>(end - bytes.data()) + 1;
        quote = 0;
        continue;
      }
      const char c = bytes[at];
      if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return at + 1;
      }
      ++at;
    }
    if (!read_more(reader)) return 0;
  }
}

bool is_space(char c) { return byte_classes.space[static_cast<unsigned char>(c)]; }

bool is_name_byte(char c) { return !byte_classes.name_end[static_cast<unsigned char>(c)]; }

std::string_view local_name(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

void append_utf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool decode_reference(std::string_view reference, std::string& out) {
  if (reference == "amp") {
    out.push_back('&');
  } else if (reference == "lt") {
    out.push_back('<');
  } else if (reference == "gt") {
    out.push_back('>');
  } else if (reference == "quot") {
    out.push_back('"');
  } else if (reference == "apos") {
    out.push_back('\'');
  } else if (reference.size() >= 2 && reference[0] == '#') {
    const bool hex = reference[1] == 'x';
    std::string_view digits = reference.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    char32_t value = 0;
    for (const char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    append_utf8(value, out);
  } else {
    return false;
  }
  return true;
}

// Text as the document means it: references decoded, CR LF and a lone CR read as LF; in an
// attribute value every white-space character is a space.
bool decode_into(std::string_view raw, bool attribute, std::string& out) {
  for (std::size_t at = 0; at < raw.size(); ++at) {
    const char c = raw[at];
    if (c == '&') {
      const std::size_t end = raw.find(';', at);
      if (end == std::string_view::npos || !decode_reference(raw.substr(at + 1, end - at - 1), out)) return false;
      at = end;
    } else if (c == '<') {
      return false;
    } else if (c == '\r') {
      if (at + 1 < raw.size() && raw[at + 1] == '\n') ++at;
      out.push_back(attribute ? ' ' : '\n');
    } else if (attribute && (c == '\n' || c == '\t')) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

XmlStatus text_event(XmlReader& reader, std::string_view raw, bool cdata) {
  reader.event = XmlEvent::text;
  if (cdata || !any_of_class(raw, byte_classes.text_special)) {
    reader.text = raw;
  } else {
    reader.decoded.clear();
    if (!decode_into(raw, false, reader.decoded)) return fail(reader, XmlStatus::broken);
    reader.text = reader.decoded;
  }
  if (reader.depth == 0) {
    // Outside the root element only white space may stand.
    for (const char c : reader.text) {
      if (!is_space(c)) return fail(reader, XmlStatus::broken);
    }
  }
  return XmlStatus::ok;
}

XmlStatus parse_attributes(XmlReader& reader, std::string_view tag) {
  reader.decoded.clear();
  reader.decoded.reserve(tag.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t before = at;
    while (at < tag.size() && is_space(tag[at])) ++at;
    if (at == tag.size()) return XmlStatus::ok;
    if (at == before) return fail(reader, XmlStatus::broken);
    const std::size_t name_start = at;
    while (at < tag.size() && is_name_byte(tag[at])) ++at;
    const std::string_view name = tag.substr(name_start, at - name_start);
    while (at < tag.size() && is_space(tag[at])) ++at;
    if (name.empty() || at == tag.size() || tag[at] != '=') return fail(reader, XmlStatus::broken);
    ++at;
    while (at < tag.size() && is_space(tag[at])) ++at;
    if (at == tag.size() || (tag[at] != '"' && tag[at] != '\'')) return fail(reader, XmlStatus::broken);
    const char quote = tag[at++];
    const char* value_stop = find_byte(tag.data() + at, tag.size() - at, quote);
    if (value_stop == nullptr) return fail(reader, XmlStatus::broken);
    const auto value_end = static_cast<std::size_t>(value_stop - tag.data());
    const std::string_view raw = tag.substr(at, value_end - at);
    std::string_view value = raw;
    if (any_of_class(raw, byte_classes.attribute_special)) {
      const std::size_t start = reader.decoded.size();
      if (!decode_into(raw, true, reader.decoded)) return fail(reader, XmlStatus::broken);
      value = std::string_view(reader.decoded).substr(start);
    }
    reader.attributes.push_back({local_name(name), value});
    at = value_end + 1;
  }
}

XmlStatus start_tag_event(XmlReader& reader, std::size_t length) {
  std::string_view tag(reader.buffer.data() + reader.position + 1, length - 2);
  reader.position += length;
  reader.self_closing = !tag.empty() && tag.back() == '/';
  if (reader.self_closing) tag.remove_suffix(1);
  std::size_t name_end = 0;
  while (name_end < tag.size() && is_name_byte(tag[name_end])) ++name_end;
  if (name_end == 0) return fail(reader, XmlStatus::broken);
  if (reader.depth == 0 && reader.root_seen) return fail(reader, XmlStatus::broken);
  if (reader.depth >= max_xml_depth) return fail(reader, XmlStatus::too_deep);
  const std::string_view qualified = tag.substr(0, name_end);
  reader.attributes.clear();
  if (parse_attributes(reader, tag.substr(name_end)) != XmlStatus::ok) return reader.status;
  reader.name_starts.push_back(reader.open_names.size());
  reader.open_names.append(qualified);
  reader.open_names.push_back('\0');
  reader.root_seen = true;
  ++reader.depth;
  reader.event = XmlEvent::start;
  reader.name = local_name(qualified);
  return XmlStatus::ok;
}

XmlStatus end_event(XmlReader& reader) {
  const std::size_t start = reader.name_starts.back();
  reader.name = local_name(std::string_view(reader.open_names).substr(start, reader.open_names.size() - start - 1));
  reader.event = XmlEvent::end;
  reader.self_closing = false;
  return XmlStatus::ok;
}

void close_element(XmlReader& reader) {
  reader.open_names.resize(reader.name_starts.back());
  reader.name_starts.pop_back();
  --reader.depth;
}

XmlStatus end_tag_event(XmlReader& reader, std::size_t length) {
  std::string_view tag(reader.buffer.data() + reader.position + 2, length - 3);
  reader.position += length;
  while (!tag.empty() && is_space(tag.back())) tag.remove_suffix(1);
  if (reader.depth == 0) return fail(reader, XmlStatus::broken);
  const std::size_t start = reader.name_starts.back();
  if (std::string_view(reader.open_names).substr(start, reader.open_names.size() - start - 1) != tag) {
    return fail(reader, XmlStatus::broken);
  }
  end_event(reader);
  // The name stays readable until the next event: the open names are cut at the next call.
  return XmlStatus::ok;
}

// Markup that begins with "<?" or "<!": declarations and comments are passed over, CDATA is
// text, a document type or entity declaration is refused. 0: nothing to report yet.
XmlStatus special_markup(XmlReader& reader, bool& reported) {
  reported = false;
  const std::string_view bytes = unread(reader);
  std::string_view terminator;
  std::size_t skip = 0;
  if (bytes.substr(1, 1) == "?") {
    terminator = "?>", skip = 2;
  } else if (bytes.substr(1, 3) == "!--") {
    terminator = "-->", skip = 4;
  } else if (bytes.substr(1, 8) == "![CDATA[") {
    terminator = "]]>", skip = 9;
  } else {
    return fail(reader, XmlStatus::declarations);
  }
  const std::size_t length = token_ending_with(reader, terminator, skip);
  if (length == 0) return fail(reader, reader.status != XmlStatus::ok ? reader.status : XmlStatus::broken);
  const std::string_view token(reader.buffer.data() + reader.position, length);
  reader.position += length;
  if (skip == 9) {
    if (reader.depth == 0) return fail(reader, XmlStatus::broken);
    reported = true;
    return text_event(reader, token.substr(9, length - 12), true);
  }
  return XmlStatus::ok;
}

// Enough unread bytes to tell what kind of markup begins at the current '<'.
bool have_bytes(XmlReader& reader, std::size_t count) {
  while (reader.filled - reader.position < count) {
    if (!read_more(reader)) return false;
  }
  return true;
}

}  // namespace

void start_xml_reader(XmlReader& reader, BlockProducer source) {
  reader.source = source;
  reader.position = reader.filled = 0;
  reader.source_ended = false;
  reader.started = false;
  reader.root_seen = false;
  reader.event = XmlEvent::finished;
  reader.depth = 0;
  reader.open_names.clear();
  reader.name_starts.clear();
  reader.self_closing = false;
  reader.status = XmlStatus::ok;
}

XmlStatus next_xml_event(XmlReader& reader) {
  if (reader.status != XmlStatus::ok) return reader.status;
  if (reader.event == XmlEvent::end) close_element(reader);
  if (reader.event == XmlEvent::start && reader.self_closing) return end_event(reader);
  if (!reader.started) {
    reader.started = true;
    if (have_bytes(reader, 3) && unread(reader).substr(0, 3) == "\xEF\xBB\xBF") reader.position += 3;
    if (reader.status != XmlStatus::ok) return reader.status;
  }
  for (;;) {
    if (reader.position == reader.filled && !read_more(reader)) {
      if (reader.status != XmlStatus::ok) return reader.status;
      if (reader.depth != 0 || !reader.root_seen) return fail(reader, XmlStatus::broken);
      reader.event = XmlEvent::finished;
      return XmlStatus::ok;
    }
    if (reader.buffer[reader.position] != '<') {
      const std::size_t length = token_ending_with_byte(reader, '<');
      if (reader.status != XmlStatus::ok) return reader.status;
      const std::size_t text_length = length == 0 ? reader.filled - reader.position : length - 1;
      const std::string_view raw(reader.buffer.data() + reader.position, text_length);
      reader.position += text_length;
      if (text_event(reader, raw, false) != XmlStatus::ok) return reader.status;
      if (reader.depth == 0) continue;  // the white space around the root element
      return XmlStatus::ok;
    }
    if (!have_bytes(reader, 2)) return fail(reader, reader.status != XmlStatus::ok ? reader.status : XmlStatus::broken);
    const char second = reader.buffer[reader.position + 1];
    if (second == '?' || second == '!') {
      have_bytes(reader, 9);
      if (reader.status != XmlStatus::ok) return reader.status;
      bool reported = false;
      if (special_markup(reader, reported) != XmlStatus::ok) return reader.status;
      if (reported) return XmlStatus::ok;
      continue;
    }
    if (second == '/') {
      const std::size_t length = token_ending_with_byte(reader, '>');
      if (length == 0) return fail(reader, reader.status != XmlStatus::ok ? reader.status : XmlStatus::broken);
      return end_tag_event(reader, length);
    }
    const std::size_t length = start_tag_length(reader);
    if (length == 0) return fail(reader, reader.status != XmlStatus::ok ? reader.status : XmlStatus::broken);
    return start_tag_event(reader, length);
  }
}

namespace {

// The attributes of a simple cell's start tag from just after "<c" to its '>'; null when the
// tag is of any other shape.
const char* simple_cell_attributes(const char* at, const char* end, XmlSimpleCell& cell) {
  cell.attribute_count = 0;
  for (;;) {
    const char* const before = at;
    while (at < end && is_space(*at)) ++at;
    if (at == end) return nullptr;
    if (*at == '>') return at + 1;
    if (at == before || end - at < 4 || cell.attribute_count == 3) return nullptr;
    const char name = *at;
    if ((name != 'r' && name != 's' && name != 't') || at[1] != '=' || (at[2] != '"' && at[2] != '\'')) {
      return nullptr;
    }
    for (std::size_t i = 0; i < cell.attribute_count; ++i) {
      if (cell.attributes[i].name[0] == name) return nullptr;
    }
    const char quote = at[2];
    const char* value = at + 3;
    const char* value_end = value;
    for (;;) {
      while (value_end < end && !byte_classes.attribute_value_stop[static_cast<unsigned char>(*value_end)]) {
        ++value_end;
      }
      if (value_end == end) return nullptr;
      if (*value_end == quote) break;
      if (byte_classes.attribute_special[static_cast<unsigned char>(*value_end)]) return nullptr;
      ++value_end;  // the other quote, which is part of the value
    }
    cell.attributes[cell.attribute_count++] = {std::string_view(at, 1), std::string_view(value, value_end - value)};
    at = value_end + 1;
  }
}

bool starts_with(const char* at, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - at) >= prefix.size() && std::memcmp(at, prefix.data(), prefix.size()) == 0;
}

// Whether a fast path may take an element of two levels at `parent_depth` now: the events
// stand between elements (no self-closing element's end event is still owed), inside the root,
// and far enough from the depth cap that the plain events could not refuse it for depth.
bool fast_path_may_start(const XmlReader& reader, std::uint32_t parent_depth) {
  if (reader.status != XmlStatus::ok || (reader.event == XmlEvent::start && reader.self_closing)) return false;
  const std::uint32_t depth = reader.depth - (reader.event == XmlEvent::end ? 1 : 0);
  return depth != 0 && depth == parent_depth && depth + 2 < max_xml_depth;
}

// Leaves the reader as the plain events leave it after the taken element's end event, with
// `after` the first byte past it.
void finish_fast_path(XmlReader& reader, const char* after) {
  if (reader.event == XmlEvent::end) close_element(reader);
  reader.position = static_cast<std::size_t>(after - reader.buffer.data());
  reader.event = XmlEvent::text;
  reader.text = {};
  reader.self_closing = false;
}

}  // namespace

bool take_simple_cell(XmlReader& reader, std::uint32_t parent_depth, XmlSimpleCell& cell) {
  if (!fast_path_may_start(reader, parent_depth)) return false;
  const char* const start = reader.buffer.data() + reader.position;
  const char* const end = reader.buffer.data() + reader.filled;
  if (end - start < 3 || start[0] != '<' || start[1] != 'c') return false;
  const char* at = simple_cell_attributes(start + 2, end, cell);
  if (at == nullptr || !starts_with(at, end, "<v>")) return false;
  at += 3;
  const char* const value = at;
  // A reference or CR stops the text short of its end tag, and the plain events read the cell.
  while (at < end && !byte_classes.text_end[static_cast<unsigned char>(*at)]) ++at;
  if (!starts_with(at, end, "</v></c>")) return false;
  cell.value = std::string_view(value, static_cast<std::size_t>(at - value));
  finish_fast_path(reader, at + 8);
  return true;
}

bool take_simple_shared_string(XmlReader& reader, std::uint32_t parent_depth, std::string_view& text) {
  if (!fast_path_may_start(reader, parent_depth)) return false;
  const char* const end = reader.buffer.data() + reader.filled;
  const char* at = reader.buffer.data() + reader.position;
  if (!starts_with(at, end, "<si><t")) return false;
  at += 6;
  if (at < end && *at == ' ') {
    // The one attribute writers put here; the plain events read any other.
    if (!starts_with(at, end, " xml:space=") || end - at < 21) return false;
    const char quote = at[11];
    if ((quote != '"' && quote != '\'') || std::memcmp(at + 12, "preserve", 8) != 0 || at[20] != quote) return false;
    at += 21;
  }
  if (at == end || *at != '>') return false;
  const char* const text_start = ++at;
  while (at < end && !byte_classes.text_end[static_cast<unsigned char>(*at)]) ++at;
  if (!starts_with(at, end, "</t></si>")) return false;
  text = std::string_view(text_start, static_cast<std::size_t>(at - text_start));
  finish_fast_path(reader, at + 9);
  return true;
}

const std::string_view* xml_attribute(const XmlReader& reader, std::string_view name) {
  for (const XmlAttribute& attribute : reader.attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

XmlStatus skip_xml_element(XmlReader& reader) {
  const std::uint32_t depth = reader.depth;
  for (;;) {
    if (next_xml_event(reader) != XmlStatus::ok) return reader.status;
    if (reader.event == XmlEvent::end && reader.depth == depth) return XmlStatus::ok;
    if (reader.event == XmlEvent::finished) return fail(reader, XmlStatus::broken);
  }
}


}  // namespace pricetrack::workbook
