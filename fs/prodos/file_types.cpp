/*
 * Turns a ProDOS file type byte into the letters a catalog shows: a name from a small table of
 * known types, or "$" and two hex digits for any other type. fileTypeAbbreviation searches the
 * table and builds a new string on each call. fileTypeLetters answers from a 256-slot table built
 * at compile time and returns views into static storage, so the text outlives every caller.
 */
#include "fs/prodos/file_types.h"

#include <cstdio>

namespace brackwater::prodos {

namespace {
struct Named {
  std::uint8_t type;
  const char* abbreviation;
};
constexpr Named kNamed[] = {
    {0x00, "NON"}, {0x01, "BAD"}, {0x04, "TXT"}, {0x06, "BIN"}, {0x08, "FOT"}, {0x0F, "DIR"},
    {0x19, "ADB"}, {0x1A, "AWP"}, {0x1B, "ASP"}, {0xB0, "SRC"}, {0xB3, "S16"}, {0xC0, "PNT"},
    {0xC1, "PIC"}, {0xC8, "FON"}, {0xE0, "LBR"}, {0xEF, "PAS"}, {0xF0, "CMD"}, {0xF9, "OS"},
    {0xFA, "INT"}, {0xFB, "IVR"}, {0xFC, "BAS"}, {0xFD, "VAR"}, {0xFE, "REL"}, {0xFF, "SYS"},
};
}  // namespace

std::string fileTypeAbbreviation(std::uint8_t fileType) {
  for (const Named& named : kNamed) {
    if (named.type != fileType) continue;
    return named.abbreviation;
  }
  // "$%02X" writes three characters and a terminator, e.g. 0xB3 unnamed would give "$B3", so four
  // bytes suffice.
  char text[4];
  std::snprintf(text, sizeof text, "$%02X", fileType);
  return text;
}

std::string_view fileTypeLetters(std::uint8_t fileType) {
  // Every type's letters, made when the program is compiled.
  struct Table {
    char letters[256][4];
    std::uint8_t sizes[256];
  };
  // Each slot first gets "$xx"; the named types then overwrite their slots. The letters are not
  // terminated, so `sizes` gives each view its length.
  static constexpr Table kTable = [] {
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
  return {kTable.letters[fileType], kTable.sizes[fileType]};
}

}  // namespace brackwater::prodos
