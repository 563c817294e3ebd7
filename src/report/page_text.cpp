#include "report/page_text.h"

#include "report/cp1251.h"

namespace pricetrack::report {
namespace {

constexpr std::string_view utf8_name = "UTF-8";
constexpr std::string_view russian_export = "Windows-1251";

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the byte after the lead, narrowed where the
    unsigned char high = 0xBF; // lead alone would allow an overlong form or a surrogate
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string names_charset(std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    if (!is_valid_utf8(name)) return std::string(russian_export);
  }
  return std::string(utf8_name);
}

void convert_names(std::span<const std::string_view> names, Utf8Names& converted) {
  converted.charset = names_charset(names);
  converted.text.clear();
  converted.names.clear();
  converted.names.reserve(names.size());
  const bool as_they_are = converted.charset == utf8_name;
  std::size_t total = 0;
  for (const std::string_view name : names) total += name.size();
  converted.text.reserve(as_they_are ? total : total * 2);
  // The views are taken once the text stops growing, which moves it.
  std::vector<std::size_t> ends;
  ends.reserve(names.size());
  for (const std::string_view name : names) {
    if (as_they_are) {
      converted.text.append(name);
    } else {
      append_cp1251_as_utf8(name, converted.text);
    }
    ends.push_back(converted.text.size());
  }
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    converted.names.push_back(std::string_view(converted.text).substr(start, end - start));
    start = end;
  }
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
