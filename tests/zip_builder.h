#pragma once

// Writes zip archives from named fields, for the tests and the fuzzer's
// seeds, with libzip's own writer into memory.

#include <cstdint>
#include <string>
#include <vector>

namespace brackwater::testing {

struct ZipMember {
  std::string name;
  std::vector<std::uint8_t> data{};
  bool deflate = true;        // false: stored
  bool directory = false;     // a folder entry ("name/"), no data
  bool cp437Name = false;     // the name's bytes as they are, not marked UTF-8
  std::string password = "";  // set: encrypted with WinZip AES-128
};

// Empty when libzip refuses something (an encryption it was built without).
std::vector<std::uint8_t> buildZip(const std::vector<ZipMember>& members);

// The offsets of the first local header's and the first central directory
// entry's fields, for tests that make an archive lie.
inline constexpr std::size_t kLocalCompressedSize = 18;
inline constexpr std::size_t kLocalSize = 22;
inline constexpr std::size_t kCentralCompressedSize = 20;
inline constexpr std::size_t kCentralSize = 24;
// Where the first central directory entry starts ("PK\1\2"); 0 when none.
std::size_t centralDirectoryOffset(const std::vector<std::uint8_t>& zip);
void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

}  // namespace brackwater::testing
