#pragma once

// Writes DiskCopy 4.2 images from named fields, for the tests: the header
// with its sizes and checksums worked out from the blocks and tags given,
// each field replaceable to make the damage a reader must catch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwater::testing {

struct DiskCopyFields {
  std::string name = "Untitled";
  std::vector<std::uint8_t> blocks{};  // the data, in block order
  std::vector<std::uint8_t> tags{};
  std::uint8_t diskFormat = 1;     // 800 KB GCR
  std::uint8_t formatByte = 0x24;  // Apple IIgs/ProDOS
  std::optional<std::uint8_t> nameLength = std::nullopt;
  std::optional<std::uint32_t> dataSize = std::nullopt;  // unset: the blocks' length
  std::optional<std::uint32_t> tagSize = std::nullopt;   // unset: the tags' length
  std::optional<std::uint32_t> dataChecksum = std::nullopt;
  std::optional<std::uint32_t> tagChecksum = std::nullopt;
  std::uint16_t privateWord = 0x0100;
};

std::vector<std::uint8_t> buildDiskCopy(const DiskCopyFields& fields);

}  // namespace brackwater::testing
