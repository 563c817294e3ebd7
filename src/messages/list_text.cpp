/*
 * Reads bytes as characters in UTF-8 or Windows-1251 and classifies the letters found. One length
 * check decides what counts as valid UTF-8, both for testing a whole text and for decoding one
 * character, so the two cannot disagree. The decoders take a position that must lie inside the
 * text and move it past what they read.
 */
#include "messages/list_text.h"

namespace pricetrack {
namespace {

// The length of the UTF-8 character `text[at]` begins, 0 when it begins none; the byte after a
// lead is narrowed where the lead alone would allow an overlong form or a surrogate.
std::size_t utf8_length_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Leads 0xC0 and 0xC1 are left out because they could encode just ASCII, in overlong form.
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
    return 0;
  }
  // A character cut off by the end of the text counts as invalid, which also keeps the reads below
  // in bounds.
  if (text.size() - at < length) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool is_utf8_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_length_at(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool next_utf8_character(std::string_view text, std::size_t& at, char32_t& character) {
  const std::size_t length = utf8_length_at(text, at);
  if (length == 0) return false;
  const auto lead = static_cast<unsigned char>(text[at]);
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  character = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    character = (character << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  at += length;
  return true;
}

char32_t next_character(std::string_view text, std::size_t& at, TextCharset charset) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if (charset == TextCharset::cp1251) {
    ++at;
    return cp1251_upper_half[lead - 0x80];
  }
  char32_t character = replacement_character;
  // A bad byte is stepped over, so a caller's loop still advances.
  if (!next_utf8_character(text, at, character)) ++at;
  return character;
}

unsigned char cp1251_byte_of(char32_t character) {
  if (character >= 0x0410 && character <= 0x044F) return static_cast<unsigned char>(0xC0 + (character - 0x0410));
  // The unassigned byte stands in the table as the replacement character, which it is not.
  if (character == replacement_character) return 0;
  // The upper 64 entries are the range handled above. U+0401 stands at index 40 and gives 0xA8.
  for (std::size_t i = 0; i < 64; ++i) {
    if (cp1251_upper_half[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

char32_t folded_letter(char32_t character) {
  if (character >= U'A' && character <= U'Z') return character + (U'a' - U'A');
  if (character >= U'А' && character <= U'Я') return character + (U'а' - U'А');
  // Both forms lie outside the two ranges above, so the shift by a fixed distance would miss them.
  if (character == U'Ё' || character == U'ё') return U'е';
  return character;
}

bool is_letter(char32_t character) {
  const char32_t folded = folded_letter(character);
  // The whole block is accepted because folding leaves letters such as U+0456 outside а to я.
  return (folded >= U'a' && folded <= U'z') || (folded >= U'а' && folded <= U'я') ||
         (character >= 0x0400 && character <= 0x04FF);
}

}  // namespace pricetrack
