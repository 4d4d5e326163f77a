// CRC-16 (XMODEM/CCITT) as NuFX uses it: eight bytes at a time must give
// what the plain bit-by-bit definition gives, at every length and seed.

#include "compress/crc16.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace brackwater {
namespace {

std::uint16_t bitByBit(std::span<const std::uint8_t> bytes, std::uint16_t seed) {
  unsigned crc = seed;
  for (std::uint8_t byte : bytes) {
    crc ^= unsigned{byte} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

TEST(Crc16, GivesTheCheckValuesAndTheDefinitionAtEveryLength) {
  constexpr std::string_view kCheck = "123456789";
  const std::span<const std::uint8_t> check(reinterpret_cast<const std::uint8_t*>(kCheck.data()), kCheck.size());
  EXPECT_EQ(crc16Xmodem(check, 0), 0x31C3);
  EXPECT_EQ(crc16Xmodem(check, 0xFFFF), 0x29B1);
  std::vector<std::uint8_t> bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    for (std::uint16_t seed : {0x0000, 0xFFFF, 0x1234}) {
      const std::span<const std::uint8_t> part(bytes.data(), length);
      EXPECT_EQ(crc16Xmodem(part, seed), bitByBit(part, seed)) << length;
    }
  }
}

}  // namespace
}  // namespace brackwater
