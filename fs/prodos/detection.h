#pragma once

// Whether an image holds a ProDOS volume: its block 2 is a volume
// directory key block.

#include <cstdint>
#include <span>

#include "fs/prodos/block_source.h"

namespace brackwater::prodos {

// Block 2 has previous pointer 0, a $F header with a name of 1-15
// characters, entries of $27 bytes 13 to a block, a total of 7 to the blocks
// the image holds, and a bitmap that fits after block 2 inside the volume.
// With `mayBeCutShort`, a volume whose total passes the blocks the image
// holds is taken too, as long as its bitmap lies inside the image: an image
// file cut short, read as far as it goes.
bool holdsVolumeDirectory(const BlockSource& source, bool mayBeCutShort = false);

// For a 140 KB dump, which sector orders put a volume directory key block
// in block 2. Both or neither can hold; the caller decides by the name then.
struct DumpOrders {
  bool dosOrder = false;
  bool prodosOrder = false;
};
DumpOrders volumeDirectoryOrders(std::span<const std::uint8_t> dump);

}  // namespace brackwater::prodos
