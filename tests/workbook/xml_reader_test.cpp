// The XML reader's fast paths against its plain events: on generated sheet XML and shared-string
// tables, and on the same documents with bytes cut, doubled and replaced, taking cells or
// strings whole must give the same elements, attributes and texts, and end the same way, as
// reading every event.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "support/xml_event_log.h"
#include "workbook/xml_reader.h"

namespace {

using namespace pricetrack::workbook;

using testing_support::read_xml_event_log;
using testing_support::XmlEventLog;
using Taking = testing_support::XmlTaking;

// A sheet whose cells come in the shapes writers use, the simple one most often.
std::string generated_sheet(std::mt19937& random, int rows) {
  // Every shape must hold a '#', because the row number replaces the first one found and replace
  // throws when find returns npos. Only the first is replaced, so in row 5 the error cell becomes
  // r="M5" and keeps its text #N/A.
  static const char* const shapes[] = {
      "<c r=\"B#\" s=\"3\" t=\"s\"><v>12</v></c>",
      "<c r=\"C#\"><v>-1.5E+3</v></c>",
      "<c r='D#' t='str'><v>a &amp; b</v></c>",
      "<c r=\"E#\" t=\"inlineStr\"><is><t>x</t></is></c>",
      "<c r=\"F#\"/>",
      "<c r=\"G#\" s=\"1\"><f>A1</f><v>2</v></c>",
      "<c  t=\"n\"   r=\"H#\" ><v></v></c>",
      "<x:c r=\"I#\"><x:v>3</x:v></x:c>",
      "<c r=\"J#\" cm=\"1\"><v>4</v></c>",
      "<c r=\"K#\"><v>5</v ></c>",
      "<c r=\"L#\"><v>line\r\n</v></c>",
      "<c r=\"M#\" t=\"e\"><v>#N/A</v></c>\n  ",
      "<c r=\"N#\" r=\"O#\"><v>6</v></c>",
      "<c r=\"P#\" s=\"a\tb\"><v>7</v></c>",
  };
  std::string xml = "<?xml version=\"1.0\"?>\n<worksheet><sheetData>";
  for (int row = 1; row <= rows; ++row) {
    xml += "<row r=\"" + std::to_string(row) + "\">";
    // Zero to seven cells, so rows without cells occur too.
    const int cells = static_cast<int>(random() % 8);
    for (int i = 0; i < cells; ++i) {
      // Two draws in three give shape 0 outright and the third picks evenly among all 14, so about
      // 69% of the cells have shape 0.
      const std::size_t shape = random() % 3 == 0 ? random() % std::size(shapes) : 0;
      std::string cell = shapes[shape];
      cell.replace(cell.find('#'), 1, std::to_string(row));
      xml += cell;
    }
    xml += "</row>";
  }
  xml += "</sheetData></worksheet>\n";
  return xml;
}

void expect_same_reading(const std::string& xml, const char* what, Taking kind = Taking::cells) {
  // Pieces of 1 and 7 bytes put refills inside tags, names and values, while size plus one offers
  // the whole document at once. The plus one also keeps the piece above zero when the document is
  // empty.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, xml.size() + 1}) {
    const XmlEventLog plain = read_xml_event_log(xml, piece, Taking::nothing);
    const XmlEventLog taking = read_xml_event_log(xml, piece, kind);
    // A failed ASSERT leaves only this helper, so the calling test goes on to its next document.
    ASSERT_EQ(plain.status, taking.status) << what << ", pieces of " << piece;
    ASSERT_EQ(plain.log, taking.log) << what << ", pieces of " << piece;
  }
}

// `source` with one to three bytes or runs dropped, doubled or replaced by one of `bytes`.
std::string damaged_copy(const std::string& source, std::string_view bytes, std::mt19937& random) {
  // The source must not be empty, since the position is drawn modulo the size. Up to three changes
  // can each erase four bytes, so nine bytes are enough to keep every draw valid.
  std::string xml = source;
  for (int change = 0, changes = 1 + static_cast<int>(random() % 3); change < changes; ++change) {
    const std::size_t at = random() % xml.size();
    switch (random() % 3) {
      case 0: xml.erase(at, 1 + random() % 4); break;
      // The run goes in before itself: with "abcd", position 1 and length 2, the result is
      // "abcbcd". substr cuts the run short at the end of the string.
      case 1: xml.insert(at, xml.substr(at, 1 + random() % 8)); break;
      // The drawn byte may equal the one it replaces, so a copy can come out unchanged.
      default: xml[at] = bytes[random() % bytes.size()]; break;
    }
  }
  return xml;
}

TEST(XmlSimpleCellTest, GeneratedSheetsReadAsTheirEvents) {
  std::mt19937 random(23);
  for (int round = 0; round < 20; ++round) {
    const std::string xml = generated_sheet(random, 1 + round * 10);
    expect_same_reading(xml, "generated");
  }
  // The common shape is what the fast path is for: it must take it.
  std::mt19937 again(23);
  const std::string xml = generated_sheet(again, 200);
  // Equal logs alone would also pass if the fast path never ran. 200 rows average 700 cells, some
  // 480 of them of shape 0, which leaves a wide margin over 200.
  EXPECT_GT(read_xml_event_log(xml, xml.size() + 1, Taking::cells).taken, 200u);
}

TEST(XmlSimpleCellTest, DamagedSheetsReadAsTheirEvents) {
  std::mt19937 random(7);
  const std::string source = generated_sheet(random, 40);
  constexpr std::string_view bytes = "<>/\"'=&;crstv \r\n\t0A";
  for (int round = 0; round < 3000; ++round) {
    // Each round damages the undamaged source afresh, so changes never pile up beyond three. The
    // copy may still be well-formed; only agreement between the two readings is required.
    const std::string xml = damaged_copy(source, bytes, random);
    expect_same_reading(xml, "damaged");
  }
}

// A shared-string table whose strings come in the shapes writers use, the simple ones most often.
std::string generated_shared_strings(std::mt19937& random, int strings) {
  // The mark is '@' here because '#' also occurs in character references such as &#1055;.
  static const char* const shapes[] = {
      "<si><t>@</t></si>",
      "<si><t xml:space=\"preserve\"> @ </t></si>",
      "<si><t xml:space='preserve'>@</t></si>",
      "<si><t></t></si>",
      "<si><t>\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB9\xD1\x81 @ > ]]></t></si>",
      "<si><t>a &amp; b &#1055;&#x41f; @</t></si>",
      "<si><t>line\r\nnext\rlast\n\t@</t></si>",
      "<si><r><rPr><b/></rPr><t>bold @</t></r><r><t xml:space=\"preserve\"> run</t></r></si>",
      "<si><t>base @</t><rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh><phoneticPr fontId=\"1\"/></si>",
      "<si><t><![CDATA[a<b @]]></t></si>",
      "<x:si><x:t>prefixed @</x:t></x:si>",
      "<si><t/></si>",
      "<si ><t>@</t></si>",
      "<si><t>@</t ></si>",
      "<si>\n  <t>@</t>\n</si>",
      "<si><t>a</t><t>@</t></si>",
      "<si><t>@<!-- note --></t></si>",
      "<si><t xml:space=\"default\">@</t></si>",
      "<si><t xml:space=\"preserve\" x=\"1\">@</t></si>",
      "<si><t xml:lang=\"ru\">@</t></si>",
      "<si><t>@</t></si>\n  ",
      "<si t=\"1\"><t>@</t></si>",
  };
  std::string xml = "<?xml version=\"1.0\"?>\n<sst xmlns=\"urn:x\" count=\"9\">";
  for (int i = 0; i < strings; ++i) {
    // Two draws in three choose between the first two shapes, the rest among all 22.
    const std::size_t shape = random() % 3 == 0 ? random() % std::size(shapes) : random() % 2;
    std::string item = shapes[shape];
    // Some shapes have no text to number, so a missing mark is allowed.
    if (const std::size_t mark = item.find('@'); mark != std::string::npos) item.replace(mark, 1, std::to_string(i));
    xml += item;
  }
  xml += "</sst>\n";
  return xml;
}

TEST(XmlSimpleSharedStringTest, GeneratedTablesReadAsTheirEvents) {
  std::mt19937 random(29);
  for (int round = 0; round < 20; ++round) {
    const std::string xml = generated_shared_strings(random, 1 + round * 10);
    expect_same_reading(xml, "generated", Taking::shared_strings);
  }
  std::mt19937 again(29);
  const std::string xml = generated_shared_strings(again, 300);
  // The first two shapes average about 209 of 300 strings, close to this bound, so check it again
  // after changing the seed, the shapes or their weights.
  EXPECT_GT(read_xml_event_log(xml, xml.size() + 1, Taking::shared_strings).taken, 200u);
}

TEST(XmlSimpleSharedStringTest, DamagedTablesReadAsTheirEvents) {
  std::mt19937 random(11);
  const std::string source = generated_shared_strings(random, 40);
  constexpr std::string_view bytes = "<>/\"'=&;:#sitxp \r\n\t0";
  for (int round = 0; round < 3000; ++round) {
    const std::string xml = damaged_copy(source, bytes, random);
    expect_same_reading(xml, "damaged", Taking::shared_strings);
  }
  // A table cut anywhere ends as its events end.
  for (std::size_t length = 0; length < source.size(); length += 1 + length % 5) {
    // The step depends on the length, giving cuts at 0, 1, 3, 7, 10, 11, 13, 17 and so on, always
    // short of the full table.
    expect_same_reading(source.substr(0, length), "truncated", Taking::shared_strings);
  }
}

TEST(XmlSimpleSharedStringTest, NestingAtTheCapIsRefusedAsByTheEvents) {
  // With si and t inside, the deepest element sits at the cap minus one, at the cap and one past
  // it. Taking a string whole must count both levels, or the last case would read differently.
  for (const std::uint32_t levels : {max_xml_depth - 3, max_xml_depth - 2, max_xml_depth - 1}) {
    std::string xml;
    for (std::uint32_t i = 0; i < levels; ++i) xml += "<sst>";
    xml += "<si><t>deep</t></si>";
    for (std::uint32_t i = 0; i < levels; ++i) xml += "</sst>";
    expect_same_reading(xml, "deep", Taking::shared_strings);
  }
}

TEST(XmlSimpleCellTest, NestingAtTheCapIsRefusedAsByTheEvents) {
  std::string xml;
  // One row fewer than the cap puts c exactly at the cap and v one level past it.
  for (std::uint32_t i = 0; i + 1 < max_xml_depth; ++i) xml += "<row>";
  xml += "<c r=\"A1\"><v>1</v></c>";
  for (std::uint32_t i = 0; i + 1 < max_xml_depth; ++i) xml += "</row>";
  expect_same_reading(xml, "deep");
  // The comparison would also hold if both readings accepted the document, so the refusal is
  // checked by itself. All tags are closed, which leaves depth as the reason for it.
  EXPECT_NE(read_xml_event_log(xml, xml.size() + 1, Taking::nothing).status, XmlStatus::ok);
}

}  // namespace
