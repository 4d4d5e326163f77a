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
  char text[4];
  std::snprintf(text, sizeof text, "$%02X", fileType);
  return text;
}

std::string_view fileTypeLetters(std::uint8_t fileType) {
  struct Table {
    char letters[256][4];
    std::uint8_t sizes[256];
  };
  static const Table table = [] {
    Table built{};
    for (int type = 0; type < 256; ++type) {
      std::string text = fileTypeAbbreviation(static_cast<std::uint8_t>(type));
      built.sizes[type] = static_cast<std::uint8_t>(text.size());
      for (std::size_t i = 0; i < text.size() && i < 4; ++i) built.letters[type][i] = text[i];
    }
    return built;
  }();
  return {table.letters[fileType], table.sizes[fileType]};
}

}  // namespace brackwater::prodos
