#include "report/page_text.h"

#include "messages/list_text.h"
#include "platform/charset.h"
#include "report/cp1251.h"

namespace pricetrack::report {
namespace {

constexpr std::string_view utf8_name = "UTF-8";
constexpr std::string_view russian_export = "Windows-1251";

// Names come from lines, so no name holds a line feed: it parts them in the converted text.
constexpr char name_separator = '\n';

// "utf8", "UTF-8" and "utf_8" name one set.
bool names_utf8(std::string_view charset_name) {
  std::string letters;
  for (const char c : charset_name) {
    if (c != '-' && c != '_') letters.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  return letters == "UTF8";
}

// Views of the `count` names of `text`, each ended by the separator; false when the text holds
// another number of them.
bool split_names(std::string_view text, std::size_t count, std::vector<std::string_view>& names) {
  names.clear();
  while (!text.empty()) {
    const std::size_t end = text.find(name_separator);
    if (end == std::string_view::npos) return false;
    names.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return names.size() == count;
}

}  // namespace

std::string names_charset(std::span<const std::string_view> names) {
  bool all_utf8 = true;
  for (const std::string_view name : names) {
    if (!is_utf8_text(name)) {
      all_utf8 = false;
      break;
    }
  }
  if (all_utf8) return std::string(utf8_name);
  const charset::Choice chosen = charset::from_environment();
  if (chosen.known && !names_utf8(chosen.name.view())) return std::string(chosen.name.view());
  return std::string(russian_export);
}

void convert_names(std::span<const std::string_view> names, Utf8Names& converted) {
  converted.charset = names_charset(names);
  converted.text.clear();
  converted.names.clear();
  converted.names.reserve(names.size());
  std::size_t total = 0;
  for (const std::string_view name : names) total += name.size() + 1;
  if (converted.charset != russian_export && converted.charset != utf8_name) {
    // One conversion for all names, so that the cost does not grow with a converter set up per
    // name; the line feed that parts them is the same byte in every set that can be chosen here.
    std::string joined;
    joined.reserve(total);
    for (const std::string_view name : names) {
      joined.append(name);
      joined.push_back(name_separator);
    }
    if (charset::append_as_utf8(converted.charset, joined, converted.text) &&
        split_names(converted.text, names.size(), converted.names)) {
      return;
    }
    converted.charset = russian_export;
    converted.text.clear();
    converted.names.clear();
  }
  const bool as_they_are = converted.charset == utf8_name;
  converted.text.reserve(as_they_are ? total : total * 2);
  for (const std::string_view name : names) {
    if (as_they_are) {
      converted.text.append(name);
    } else {
      append_cp1251_as_utf8(name, converted.text);
    }
    converted.text.push_back(name_separator);
  }
  split_names(converted.text, names.size(), converted.names);
}

void append_escaped(std::string& html, std::string_view utf8) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    std::string_view reference;
    switch (byte) {
      case '&': reference = "&amp;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&quot;"; break;
      case '\'': reference = "&#39;"; break;
      default:
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) reference = "\xEF\xBF\xBD";
        break;
    }
    if (reference.empty()) continue;
    html.append(utf8.substr(plain_from, i - plain_from));
    html.append(reference);
    plain_from = i + 1;
  }
  html.append(utf8.substr(plain_from));
}

void append_number(std::string& html, std::int64_t number) {
  if (number < 0) html.append("\xE2\x88\x92");  // U+2212 MINUS SIGN
  const std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number)
                                             : static_cast<std::uint64_t>(number);
  const std::string digits = std::to_string(magnitude);
  if (digits.size() < 5) {
    html.append(digits);
    return;
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) html.append("\xC2\xA0");  // U+00A0
    html.push_back(digits[i]);
  }
}

void append_percent(std::string& html, std::int64_t tenths) {
  html.append(tenths > 0 ? "+" : tenths < 0 ? "\xE2\x88\x92" : "");
  const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
  append_number(html, magnitude / 10);
  html.push_back(',');
  html.push_back(static_cast<char>('0' + magnitude % 10));
  html.append("\xC2\xA0%");
}

}  // namespace pricetrack::report
