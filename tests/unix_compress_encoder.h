#pragma once

// A UNIX compress (.Z) encoder for the tests, written the way compress(1)
// writes: codes from 9 bits up to `widest`, in groups of eight of one
// width, the rest of a group padded when the width grows or the table is
// cleared. In block mode a clear code follows every time the table fills,
// so long inputs exercise clearing.

#include <cstdint>
#include <vector>

namespace brackwater::testing {

struct UnixCompressOptions {
  unsigned widest = 16;     // 9 to 16
  bool blockMode = true;    // clear codes allowed
};

struct UnixCompressStats {
  unsigned clearCodes = 0;
  unsigned widthChanges = 0;
  unsigned paddedGroups = 0;  // groups cut short by a width change or a clear code
};

std::vector<std::uint8_t> compressUnix(const std::vector<std::uint8_t>& data, UnixCompressOptions options = {},
                                       UnixCompressStats* stats = nullptr);

}  // namespace brackwater::testing
