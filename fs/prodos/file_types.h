#pragma once

// ProDOS file types by their catalog abbreviations.

#include <cstdint>
#include <string>
#include <string_view>

namespace brackwater::prodos {

// Three letters for the types catalogs name (TXT, BIN, DIR, BAS, SYS...),
// `$xx` for the rest.
std::string fileTypeAbbreviation(std::uint8_t fileType);
// The same, as text that lives as long as the program.
std::string_view fileTypeLetters(std::uint8_t fileType);

}  // namespace brackwater::prodos
