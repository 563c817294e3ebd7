#include "platform/charset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pricetrack::charset {

Name name_of(std::string_view text) {
  Name name;
  if (text.size() > Name::longest) return name;
  std::memcpy(name.text, text.data(), text.size());
  name.size = text.size();
  return name;
}

Choice from_environment() {
  Choice choice;
  const char* value = std::getenv("PRICETRACK_CHARSET");
  if (value == nullptr || *value == '\0') return choice;
  const std::string_view text(value);
  // A name too long for any set is still reported as the user wrote it, cut short.
  choice.name = name_of(text.substr(0, std::min(text.size(), Name::longest)));
  choice.known = text.size() <= Name::longest && is_known(text);
  return choice;
}

}  // namespace pricetrack::charset
