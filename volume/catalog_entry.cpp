#include "volume/catalog_entry.h"

namespace brackwater {

FileName catalogName(const CatalogEntry& entry) {
  FileName name;
  for (std::size_t i = 0; i < kFileNameLength; ++i) {
    char c = static_cast<char>(entry.nameBytes()[i] & 0x7F);
    name << (c < 32 ? '_' : c);
  }
  return name;
}

FileName fixedName(const FileName& catalogName) {
  std::string_view shown = catalogName.view();
  std::size_t length = shown.size();
  while (length > 0 && shown[length - 1] == ' ') --length;
  FileName name;
  for (std::size_t i = 0; i < length; ++i) {
    char c = shown[i];
    name << (c == ':' || c == '/' || c == '\\' ? '_' : c);
  }
  return name;
}

}  // namespace brackwater
