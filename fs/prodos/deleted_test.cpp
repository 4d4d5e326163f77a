// Deleted entries as ProDOS's DESTROY leaves them, listed and recovered.

#include "fs/prodos/deleted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// The tree and the deleted entries read from one image.
struct Found {
  Tree tree;
  std::vector<DeletedEntry> deleted;
};

// Usage is checked against the same source and tree before findDeleted runs, since judge needs it.
Found findIn(const BuiltVolume& built) {
  const BlockImageSource source(built.image);
  Found found{readTree(source).value(), {}};
  found.deleted = findDeleted(source, found.tree, checkUsage(source, found.tree));
  return found;
}

// The deleted entries come back in directory walk order: the volume directory's slots first, then
// One/TWO's. This is why X is fourth.
TEST(ProdosDeleted, SeedlingsAndSaplingsWithFreeBlocksAreRecovered) {
  BuiltVolume built = buildVolume(everyKindOfFile());
  destroy(built, "HELLO");
  destroy(built, "Sapling.Bin");
  destroy(built, "One/TWO/X");
  destroy(built, "TREE");
  const Found found = findIn(built);
  EXPECT_TRUE(found.tree.faults.empty());
  ASSERT_EQ(found.deleted.size(), 4u);
  struct Expected {
    const char* name;
    std::int32_t parent;
    std::uint8_t storageType;
    bool recoverable;
    std::vector<std::uint8_t> bytes;
  };
  const std::int32_t two = 2;  // once HELLO, Sapling.Bin and TREE are gone: SPARSE, One, One/TWO...
  // TREE is found but has storage type 0. recoverDeleted must fail for it and return no bytes.
  const Expected expected[] = {
      {"HELLO", -1, 1, true, pattern(300, 1)},
      {"Sapling.Bin", -1, 2, true, pattern(8192, 2)},
      {"TREE", -1, 0, false, {}},
      {"X", two, 1, true, pattern(1, 9)},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const DeletedEntry& entry = found.deleted[i];
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.parent, expected[i].parent) << entry.name;
    EXPECT_EQ(entry.storageType, expected[i].storageType) << entry.name;
    EXPECT_EQ(entry.recoverable, expected[i].recoverable) << entry.name;
    const ForkBytes bytes = recoverDeleted(BlockImageSource(built.image), found.tree, entry);
    EXPECT_EQ(bytes.ok, expected[i].recoverable) << entry.name;
    EXPECT_EQ(bytes.bytes, expected[i].bytes) << entry.name;
  }
  // As destroy leaves Sapling.Bin's index, the exchanged reading fits. Since it is tried first, it
  // is the one taken.
  EXPECT_TRUE(found.deleted[1].halvesExchanged);
  EXPECT_EQ(found.tree.joinedPathOf(2), "One/TWO");
}

// Swapping the 256-byte halves back after destroy leaves an index only the as-stored reading fits.
TEST(ProdosDeleted, AnIndexLeftAsStoredIsReadAsStored) {
  BuiltVolume built = buildVolume(everyKindOfFile());
  const std::uint16_t index = built.placed.at("Sapling.Bin").keyBlock;
  destroy(built, "Sapling.Bin");
  std::swap_ranges(built.block(index), built.block(index) + 256, built.block(index) + 256);
  const Found found = findIn(built);
  ASSERT_EQ(found.deleted.size(), 1u);
  EXPECT_TRUE(found.deleted[0].recoverable);
  EXPECT_FALSE(found.deleted[0].halvesExchanged);
  EXPECT_EQ(recoverDeleted(BlockImageSource(built.image), found.tree, found.deleted[0]).bytes, pattern(8192, 2));
}

// Each case starts from a fresh volume and breaks one condition recovery needs. These are: a free
// bitmap bit for a data block or for the key block, a block no live file claims, and blocks used
// matching the pointers plus the index.
TEST(ProdosDeleted, ReusedBlocksMakeAFileUnrecoverable) {
  struct Case {
    const char* what;
    void (*change)(BuiltVolume&);
  };
  const Case cases[] = {
      {"data block marked used again",
       [](BuiltVolume& v) { setBitmapFree(v, v.placed.at("Sapling.Bin").blocks[5], false); }},
      {"key block marked used again", [](BuiltVolume& v) { setBitmapFree(v, v.placed.at("Sapling.Bin").keyBlock, false); }},
      {"data block claimed by a live file",
       [](BuiltVolume& v) { setIndexPointer(v, v.placed.at("TREE").blocks[1], 0, v.placed.at("Sapling.Bin").blocks[3]); }},
      {"blocks used disagrees", [](BuiltVolume& v) { v.entry("Sapling.Bin")[0x13] = 9; }},
  };
  for (const Case& c : cases) {
    BuiltVolume built = buildVolume(everyKindOfFile());
    destroy(built, "Sapling.Bin");
    c.change(built);
    const Found found = findIn(built);
    ASSERT_EQ(found.deleted.size(), 1u) << c.what;
    EXPECT_FALSE(found.deleted[0].recoverable) << c.what;
  }
}

// The name is cut at the first byte that cannot stand where it is. A slot left with no name is not
// listed.
TEST(ProdosDeleted, NamesSurviveAsFarAsTheyCan) {
  BuiltVolume built = buildVolume(volume("V", 280, {file("LONG.NAME.HERE", pattern(10, 1)), file("GONE", {})}));
  destroy(built, "LONG.NAME.HERE");
  destroy(built, "GONE");
  // Putting '-' in the fifth name character stops the name after LONG.
  built.entry("LONG.NAME.HERE")[1 + 4] = '-';  // a byte no name holds ends it
  // GONE's slot now has no name character at position 0, so it gives length 0 and only one entry
  // is found.
  built.entry("GONE")[1] = '1';                 // a name cannot start with a digit
  const Found found = findIn(built);
  ASSERT_EQ(found.deleted.size(), 1u);
  EXPECT_EQ(found.deleted[0].name, "LONG");
}

}  // namespace
}  // namespace brackwater::prodos
