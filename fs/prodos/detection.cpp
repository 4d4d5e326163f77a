/*
 * Decides whether an image holds a ProDOS volume by checking block 2 as a volume directory key
 * block. The checks cover its previous link, its header's storage type and name length, its entry
 * layout, its total blocks, and where its bitmap lies. volumeDirectoryOrders runs the same check
 * over a floppy-size dump read in each of two sector orders.
 */
#include "fs/prodos/detection.h"

#include "fs/prodos/format.h"
#include "fs/prodos/memory_blocks.h"

namespace brackwater::prodos {

bool holdsVolumeDirectory(const BlockSource& source, bool mayBeCutShort) {
  const BlockLookup key = source.block(format::kVolumeDirectoryKeyBlock);
  if (key.status != BlockStatus::Read) return false;
  const std::uint8_t* block = key.bytes;
  const std::uint8_t* header = block + format::kFirstEntry;
  // The volume directory's key block starts its chain, so it has no previous block.
  if (format::word(block + format::kPreviousPointer) != 0) return false;
  const std::uint8_t first = header[format::kStorageTypeAndNameLength];
  if (format::storageTypeOf(first) != format::kVolumeDirectoryHeader) return false;
  if (format::nameLengthOf(first) == 0) return false;
  if (header[format::kHeaderEntryLength] != format::kEntryLength) return false;
  if (header[format::kHeaderEntriesPerBlock] != format::kEntriesPerBlock) return false;
  const std::uint32_t total = format::word(header + format::kTotalBlocks);
  // A total above the image's block count is accepted only when mayBeCutShort is set.
  if (total < format::kMinTotalBlocks || (total > source.blockCount() && !mayBeCutShort)) return false;
  const std::uint32_t bitmap = format::word(header + format::kBitMapPointer);
  // Bitmap blocks round up. For example, 280 blocks fit in one bitmap block.
  const std::uint32_t bitmapBlocks =
      (total + format::kBlocksPerBitmapBlock - 1) / format::kBlocksPerBitmapBlock;
  // The bitmap must start after block 2, and must end inside both the volume and the image even
  // when the volume is cut short. With 280 blocks, a bitmap at 279 passes and one at 280 fails.
  return bitmap > format::kVolumeDirectoryKeyBlock && bitmap + bitmapBlocks <= total &&
         bitmap + bitmapBlocks <= source.blockCount();
}

DumpOrders volumeDirectoryOrders(std::span<const std::uint8_t> dump) {
  DumpOrders orders;
  // Any size other than the floppy size gives both orders false.
  if (dump.size() != format::kFloppyBytes) return orders;
  orders.prodosOrder = holdsVolumeDirectory(BlockImageSource(dump));
  orders.dosOrder = holdsVolumeDirectory(DosOrderSource(dump));
  return orders;
}

}  // namespace brackwater::prodos
