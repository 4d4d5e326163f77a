#pragma once

// File types in ProDOS terms, which every file system and archive read here
// maps its own types to: their catalog abbreviations, and what the
// exporters need to know of them.

#include <cstdint>
#include <string>
#include <string_view>

#include "fs/file_entry.h"

namespace brackwater::prodos {

namespace types_detail {
struct Named {
  std::uint8_t type;
  const char* abbreviation;
};
inline constexpr Named kNamed[] = {
    {0x00, "NON"}, {0x01, "BAD"}, {0x04, "TXT"}, {0x06, "BIN"}, {0x08, "FOT"}, {0x0F, "DIR"},
    {0x19, "ADB"}, {0x1A, "AWP"}, {0x1B, "ASP"}, {0xB0, "SRC"}, {0xB3, "S16"}, {0xC0, "PNT"},
    {0xC1, "PIC"}, {0xC8, "FON"}, {0xE0, "LBR"}, {0xEF, "PAS"}, {0xF0, "CMD"}, {0xF9, "OS"},
    {0xFA, "INT"}, {0xFB, "IVR"}, {0xFC, "BAS"}, {0xFD, "VAR"}, {0xFE, "REL"}, {0xFF, "SYS"},
};
// Every type's letters, made when the program is compiled.
struct Table {
  char letters[256][4];
  std::uint8_t sizes[256];
};
inline constexpr Table kTable = [] {
  Table built{};
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int type = 0; type < 256; ++type) {
    built.letters[type][0] = '$';
    built.letters[type][1] = kHex[type >> 4];
    built.letters[type][2] = kHex[type & 0xF];
    built.sizes[type] = 3;
  }
  for (const Named& named : kNamed) {
    std::uint8_t size = 0;
    while (named.abbreviation[size] != '\0') {
      built.letters[named.type][size] = named.abbreviation[size];
      ++size;
    }
    built.sizes[named.type] = size;
  }
  return built;
}();
}  // namespace types_detail

// Three letters for the types catalogs name (TXT, BIN, DIR, BAS, SYS...),
// `$xx` for the rest, as text that lives as long as the program.
inline std::string_view fileTypeLetters(std::uint8_t fileType) {
  return {types_detail::kTable.letters[fileType], types_detail::kTable.sizes[fileType]};
}
inline std::string fileTypeAbbreviation(std::uint8_t fileType) { return std::string(fileTypeLetters(fileType)); }

inline constexpr std::uint8_t kTextType = 0x04;
inline constexpr std::uint8_t kBinaryType = 0x06;
inline constexpr std::uint8_t kDirectoryType = 0x0F;
inline constexpr std::uint8_t kIntegerBasicType = 0xFA;
inline constexpr std::uint8_t kApplesoftType = 0xFC;

// What the exporters know of a file of this type.
inline FileKind kindOfFileType(std::uint8_t fileType) {
  FileKind kind;
  switch (fileType) {
    case kTextType:
      kind.text = true;
      kind.exact = FileKind::Exact::Text;
      break;
    case kApplesoftType: kind.exact = FileKind::Exact::Applesoft; break;
    case kIntegerBasicType: kind.exact = FileKind::Exact::IntegerBasic; break;
    case kBinaryType: kind.exact = FileKind::Exact::Binary; break;
    default: break;
  }
  return kind;
}

}  // namespace brackwater::prodos
