#pragma once

// ProDOS file types by their catalog abbreviations.

#include <cstdint>
#include <string>

namespace brackwater::prodos {

// Three letters for the types catalogs name (TXT, BIN, DIR, BAS, SYS...),
// `$xx` for the rest.
std::string fileTypeAbbreviation(std::uint8_t fileType);

}  // namespace brackwater::prodos
