#include "fs/prodos/names.h"

namespace brackwater::prodos {

std::string displayName(const std::uint8_t* stored, std::size_t length, std::uint16_t lowerCaseWord) {
  const bool caseBits = (lowerCaseWord & 0x8000) != 0;
  // At most 15 characters: built on the stack, made a string once (short
  // enough that the string keeps them in itself).
  char shown[16];
  if (length > sizeof shown) length = sizeof shown;
  for (std::size_t i = 0; i < length; ++i) {
    char c = static_cast<char>(stored[i] & 0x7F);
    if (c < 0x20 || c == 0x7F) c = '?';
    if (caseBits && i < 15 && (lowerCaseWord & (0x4000 >> i)) != 0 && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    shown[i] = c;
  }
  return std::string(shown, length);
}

bool isNameCharacter(std::uint8_t c, std::size_t position) {
  const bool letter = c >= 'A' && c <= 'Z';
  if (position == 0) return letter;
  return letter || (c >= '0' && c <= '9') || c == '.';
}

}  // namespace brackwater::prodos
