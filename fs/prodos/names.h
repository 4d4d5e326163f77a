#pragma once

// ProDOS names as shown: the stored upper-case bytes with GS/OS's
// lower-case bits applied, and stray bytes made harmless.

#include <cstdint>
#include <string>

namespace brackwater::prodos {

// `length` characters of `stored`; when bit 15 of `lowerCaseWord` is set,
// bit 14-i set makes letter i lower case. High bits are dropped and control
// characters shown as '?'.
std::string displayName(const std::uint8_t* stored, std::size_t length, std::uint16_t lowerCaseWord);

// Whether `c` can be character `position` of a ProDOS name: a letter first,
// then letters, digits and periods.
bool isNameCharacter(std::uint8_t c, std::size_t position);

}  // namespace brackwater::prodos
