#include "volume/catalog_entry.h"

namespace brackwater {

// Both names are made in a plain buffer first and handed over whole: a
// character-by-character append checks the room and ends the text each time.

FileName catalogName(const CatalogEntry& entry) {
  char shown[kFileNameLength];
  for (std::size_t i = 0; i < kFileNameLength; ++i) {
    char c = static_cast<char>(entry.nameBytes()[i] & 0x7F);
    shown[i] = c < 32 ? '_' : c;
  }
  return FileName(std::string_view(shown, kFileNameLength));
}

FileName fixedName(const FileName& catalogName) {
  std::string_view shown = catalogName.view();
  std::size_t length = shown.size();
  while (length > 0 && shown[length - 1] == ' ') --length;
  char fixed[kFileNameLength];
  for (std::size_t i = 0; i < length; ++i) {
    char c = shown[i];
    fixed[i] = c == ':' || c == '/' || c == '\\' ? '_' : c;
  }
  return FileName(std::string_view(fixed, length));
}

}  // namespace brackwater
