// The names that Windows keeps for devices in every folder, told apart from file names that
// only look like them.
#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace pricetrack::fs {
namespace {

// Each path stands with whether its last component names a device.
struct DeviceCase {
  const char* path;
  bool is_device;
};

// Only the last component counts, after any folder or drive: data\aux and C:aux are devices,
// aux\price.csv is not. In it the part before the first dot decides, without blanks at its end, so
// nul.a.b matches and x.aux does not.
TEST(NamesADevice, KnowsTheReservedNamesInAnyCaseAndWithAnyExtension) {
  // C2 B9 and C2 B3 are superscript one and three in UTF-8 and count as port digits; C2 B4 is an
  // accent.
  const DeviceCase cases[] = {
      {"aux", true},         {"NUL", true},           {"Con", true},          {"prn", true},
      {"com1", true},        {"COM9", true},          {"lpt1", true},         {"LPT9.csv", true},
      {"aux.tdat", true},    {"nul.a.b", true},       {"aux .csv", true},     {"conin$", true},
      {"data\\aux", true},   {"data/nul.csv", true},  {"C:aux", true},        {"C:\\x\\CON.txt", true},
      {"aux:", true},        {"nul:", true},          {"data\\Con:", true},   {"COM\xC2\xB9", true},
      {"lpt\xC2\xB3.csv", true},                       {"COM\xC2\xB4", false}, {"C:", false},
      {"com0", false},       {"com10", false},        {"lpt", false},         {"auxiliary", false},
      {"nul_", false},       {"connect.csv", false},  {"aux\\price.csv", false},
      {"1.tdat", false},     {"", false},             {"data\\", false},      {"x.aux", false},
  };
  for (const DeviceCase& c : cases) EXPECT_EQ(names_a_device(c.path), c.is_device) << c.path;
}

}  // namespace
}  // namespace pricetrack::fs
