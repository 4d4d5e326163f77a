#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brackwater {

// CP/M text as host text: everything up to the first Ctrl-Z ($1A), the
// padding of the last record after it left out; lines that end in CR LF,
// or in a CR alone, end in a line feed. `out` needs room for in.size()
// bytes and may be the same memory as `in`. Returns the count written.
std::size_t convertCpmText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace brackwater
