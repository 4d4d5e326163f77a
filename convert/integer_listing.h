#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "convert/basic_listing.h"

namespace brackwater {

// Appends to `out` what Integer BASIC's LIST prints for a program, one line of
// UTF-8 text per program line, each ending in a line feed; a program with no
// lines appends nothing.
//
// `program` is the program alone: the L bytes after an I file's 2-byte length
// word, not that word. As LIST does, the walk ignores each line's length byte
// and reads elements up to the end-of-line token 0x01; it moves forward on
// every byte, never reads past `program`, and appends at most 9 bytes per
// program byte. A complete program ends with its data (ListingEnd::kComplete);
// one or two stray bytes after the last line give kLineHeadCutOff.
ListingResult appendIntegerListing(std::span<const std::uint8_t> program, std::string& out);

}  // namespace brackwater
