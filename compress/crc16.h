#pragma once

// The CRC-16 of ShrinkIt archives and XMODEM: polynomial 0x1021, most
// significant bit first, no reflection and no final XOR. Archives seed it
// with 0 (headers, LZW/1 chunks) or 0xFFFF (expanded threads).

#include <cstdint>
#include <span>

namespace brackwater {

// Continues a CRC over more bytes: crc16Xmodem(b, crc16Xmodem(a, seed)) is
// the CRC of a followed by b.
std::uint16_t crc16Xmodem(std::span<const std::uint8_t> bytes, std::uint16_t seed);

}  // namespace brackwater
