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

// kSlices[k][b]: the CRC (from 0) of byte b followed by k zero bytes, so
// that eight bytes are folded in with eight lookups and no dependency
// between them but the last.
constexpr std::array<std::array<std::uint16_t, 256>, 8> makeSlices() {
  std::array<std::array<std::uint16_t, 256>, 8> slices{};
  slices[0] = kTable;
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned before = slices[k - 1][byte];
      slices[k][byte] = static_cast<std::uint16_t>(((before << 8) ^ kTable[before >> 8]) & 0xFFFF);
    }
  }
  return slices;
}

constexpr std::array<std::array<std::uint16_t, 256>, 8> kSlices = makeSlices();

}  // namespace

std::uint16_t crc16Xmodem(std::span<const std::uint8_t> bytes, std::uint16_t seed) {
  unsigned crc = seed;
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    crc = kSlices[7][at[0] ^ (crc >> 8)] ^ kSlices[6][at[1] ^ (crc & 0xFF)] ^ kSlices[5][at[2]] ^
          kSlices[4][at[3]] ^ kSlices[3][at[4]] ^ kSlices[2][at[5]] ^ kSlices[1][at[6]] ^ kSlices[0][at[7]];
  }
  for (; left > 0; --left, ++at) crc = ((crc << 8) ^ kTable[((crc >> 8) ^ *at) & 0xFF]) & 0xFFFF;
  return static_cast<std::uint16_t>(crc);
}

}  // namespace brackwater
