#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "convert/basic_listing.h"

namespace brackwater {

// Appends to `out` what Applesoft's LIST prints for a program, one line of
// UTF-8 text per program line, each ending in a line feed; a program with no
// lines appends nothing.
//
// `program` is the program alone: the L bytes after an A file's 2-byte length
// word, not that word. Lines are read one after another; a link is only
// looked at to find the end marker (high byte 0), as the ROM does, so no load
// address is needed and a damaged link cannot make the walk repeat. The walk
// stops at the end marker or where the data end, never reads past
// `program`, and appends at most 22 bytes per program byte.
ListingResult appendApplesoftListing(std::span<const std::uint8_t> program, std::string& out);

}  // namespace brackwater
