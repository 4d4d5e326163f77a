#include "compress/crc16.h"

#include <array>

namespace brackwater {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned value = byte << 8;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x8000) != 0 ? (value << 1) ^ 0x1021 : value << 1;
    table[byte] = static_cast<std::uint16_t>(value);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

}  // namespace

std::uint16_t crc16Xmodem(std::span<const std::uint8_t> bytes, std::uint16_t seed) {
  unsigned crc = seed;
  for (const std::uint8_t byte : bytes) crc = (crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF];
  return static_cast<std::uint16_t>(crc);
}

}  // namespace brackwater
