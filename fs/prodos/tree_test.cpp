// The tree of a ProDOS volume against the builder's own fields, and the
// faults damaged directories give.

#include "fs/prodos/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// Reads the built image and fails the test without stopping it when readTree gives nothing; an
// empty Tree is then returned so the later expectations fail instead of reading from an empty
// optional.
Tree treeOf(const BuiltVolume& built) {
  const std::optional<Tree> tree = readTree(BlockImageSource(built.image));
  EXPECT_TRUE(tree.has_value());
  return tree.value_or(Tree{});
}

// Every entry's joined path in tree order, so one vector comparison checks the names and the
// depth-first order together.
std::vector<std::string> paths(const Tree& tree) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) all.push_back(tree.joinedPathOf(i));
  return all;
}

// "F12": built through a buffer, as GCC 12 warns wrongly on string + to_string.
std::string numbered(const char* prefix, int n) {
  // snprintf cuts the text to fifteen characters plus the terminator; the prefixes and numbers
  // used here stay well below that.
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

// True if any fault has the kind, whatever other faults came with it or in what order, so a damage
// case need not predict every side fault.
bool hasFault(const Tree& tree, FaultKind kind) {
  return std::any_of(tree.faults.begin(), tree.faults.end(), [&](const Fault& f) { return f.kind == kind; });
}

// One's contents (TWO, Three, DEEP.FILE, X) come right after One and before EMPTY. Four chains
// means the volume directory plus One, TWO and Three.
TEST(ProdosTree, ListsEveryEntryDepthFirstInDirectoryOrder) {
  const BuiltVolume built = buildVolume(everyKindOfFile());
  const Tree tree = treeOf(built);
  EXPECT_TRUE(tree.faults.empty());
  EXPECT_EQ(tree.volume.name, "Every.Kind");
  EXPECT_EQ(tree.volume.totalBlocks, 280);
  EXPECT_EQ(tree.volume.bitmapPointer, 6);
  EXPECT_EQ(tree.volume.fileCount, 8);
  EXPECT_EQ(tree.volume.created.year, 1989);
  EXPECT_EQ(paths(tree), (std::vector<std::string>{"HELLO", "Sapling.Bin", "TREE", "SPARSE", "One", "One/TWO",
                                                   "One/TWO/Three", "One/TWO/Three/DEEP.FILE", "One/TWO/X", "EMPTY",
                                                   "LOCKED", "Forked"}));
  // The volume name is not part of the path, and the depth of 3 matches the three directories
  // above DEEP.FILE.
  EXPECT_EQ(tree.pathOf(7), (std::vector<std::string>{"One", "TWO", "Three", "DEEP.FILE"}));
  EXPECT_EQ(tree.entries[7].depth, 3);
  EXPECT_EQ(tree.directories.size(), 4u);
}

TEST(ProdosTree, ReadsEachEntrysFields) {
  const BuiltVolume built = buildVolume(everyKindOfFile());
  const Tree tree = treeOf(built);
  ASSERT_EQ(tree.entries.size(), 12u);
  // Indices follow the depth-first order checked in the test above.
  const Entry& hello = tree.entries[0];
  EXPECT_EQ(hello.storageType, 1);
  EXPECT_EQ(hello.fileType, 0xFC);
  EXPECT_EQ(hello.auxType, 0x0801);
  EXPECT_EQ(hello.eof, 300u);
  EXPECT_EQ(hello.blocksUsed, 1);
  EXPECT_EQ(hello.keyPointer, built.placed.at("HELLO").keyBlock);
  EXPECT_EQ(hello.headerPointer, 2);
  EXPECT_FALSE(hello.created.present);
  EXPECT_EQ(hello.modified, (DateTime{true, true, 2024, 2, 29, 23, 59, encodeStamp({2024, 2, 29, 23, 59})}));
  EXPECT_FALSE(hello.locked());
  EXPECT_EQ(tree.entries[1].storageType, 2);
  EXPECT_EQ(tree.entries[1].blocksUsed, 17);
  EXPECT_EQ(tree.entries[2].storageType, 3);
  EXPECT_EQ(tree.entries[2].blocksUsed, 1 + 2 + 3);  // master, two index blocks, three data blocks
  EXPECT_EQ(tree.entries[3].blocksUsed, 1 + 7);  // two holes at the start, one inside
  const Entry& one = tree.entries[4];
  EXPECT_TRUE(one.isDirectory());
  EXPECT_EQ(one.fileType, 0x0F);
  EXPECT_EQ(one.created.year, 2001);
  EXPECT_EQ(tree.entries[5].headerPointer, one.keyPointer);
  EXPECT_EQ(tree.entries[7].created.year, 1999);
  EXPECT_TRUE(tree.entries[10].locked());
  // The entry's own eof differs from both forks' eofs. Its blocksUsed is the extended key block
  // plus the data fork's one block and the resource fork's three.
  const Entry& forked = tree.entries[11];
  EXPECT_TRUE(forked.isExtended());
  ASSERT_TRUE(forked.forksKnown);
  EXPECT_EQ(forked.eof, 512u);
  EXPECT_EQ(forked.dataFork.storageType, 1);
  EXPECT_EQ(forked.dataFork.eof, 226u);
  EXPECT_EQ(forked.resourceFork.storageType, 2);
  EXPECT_EQ(forked.resourceFork.eof, 1000u);
  EXPECT_EQ(forked.resourceFork.blocksUsed, 3);
  EXPECT_EQ(forked.blocksUsed, 1 + 1 + 3);
}

TEST(ProdosTree, DatesFollowProdosYearRule) {
  struct Case {
    std::uint8_t bytes[4];
    DateTime expected;
  };
  // Each case gives four stored bytes and the whole expected DateTime, raw value included; raw is
  // streamed on failure to name the case. The second flag is false where a field is out of range
  // (month 13, minute 60), and all-zero bytes expect a default DateTime.
  const Case cases[] = {
      {{0x6F, 0xB3, 0x22, 0x0C}, {true, true, 1989, 11, 15, 12, 34, 0x0C22B36F}},
      {{0x21, 0x4E, 0x00, 0x00}, {true, true, 2039, 1, 1, 0, 0, 0x00004E21}},
      {{0x21, 0x50, 0x00, 0x00}, {true, true, 1940, 1, 1, 0, 0, 0x00005021}},
      {{0x21, 0xC8, 0x05, 0x01}, {true, true, 2000, 1, 1, 1, 5, 0x0105C821}},  // 100: 1900 + value
      {{0xAF, 0xB3, 0x22, 0x0C}, {true, false, 1989, 13, 15, 12, 34, 0x0C22B3AF}},
      {{0x6F, 0xB3, 0x3C, 0x0C}, {true, false, 1989, 11, 15, 12, 60, 0x0C3CB36F}},
      {{0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeDateTime(c.bytes), c.expected) << c.expected.raw;
}

TEST(ProdosTree, AppliesLowerCaseBitsOnlyWhenBit15IsSet) {
  BuiltVolume built = buildVolume(volume("VOL", 280, {file("Desk.Accs", {}), file("PLAIN", {})}));
  // The builder's own case bits for the mixed-case name, checked so the rest of the test stands on
  // a known encoding.
  EXPECT_EQ(built.entry("Desk.Accs")[0x1C], 0xC0);
  EXPECT_EQ(built.entry("Desk.Accs")[0x1D], 0xB9);
  built.entry("PLAIN")[0x1C] = 0xFF;  // bit 15 clear: ProDOS 8's version byte, not case bits
  const Tree tree = treeOf(built);
  EXPECT_EQ(tree.entries[0].name, "Desk.Accs");
  EXPECT_EQ(tree.entries[1].name, "PLAIN");
}

TEST(ProdosTree, DirectoryDamageIsReportedAndTheWalkGoesOn) {
  struct Case {
    const char* what;
    void (*damage)(BuiltVolume&);
    FaultKind kind;
    std::size_t entries;  // still listed
  };
  // Where a directory's chain cannot be followed, its contents are dropped. Pointing TWO at the
  // volume directory loses Three, DEEP.FILE and X (12 - 3 = 9). A Three whose key block is not a
  // directory loses only DEEP.FILE (11). A looping or off-volume chain keeps all 12 without
  // listing any twice.
  const Case cases[] = {
      {"volume directory loops back to its key block",
       [](BuiltVolume& v) { setNextLink(v, v.placed.at("").blocks.back(), 2); }, FaultKind::DirectoryLoop, 12},
      {"subdirectory chain leaves the volume",
       [](BuiltVolume& v) { setNextLink(v, v.placed.at("One/TWO").keyBlock, 9000); },
       FaultKind::DirectoryLinkOffVolume, 12},
      {"subdirectory is the volume directory",
       [](BuiltVolume& v) { v.entry("One/TWO")[0x11] = 2, v.entry("One/TWO")[0x12] = 0; }, FaultKind::DirectoryLoop,
       9},
      {"header file count wrong", [](BuiltVolume& v) { setFileCount(v, "One/TWO", 7); }, FaultKind::FileCountWrong,
       12},
      {"parent pointer wrong",
       [](BuiltVolume& v) { v.block(v.placed.at("One/TWO").keyBlock)[4 + 0x23] = 3; }, FaultKind::ParentPointerWrong,
       12},
      {"parent entry number wrong",
       [](BuiltVolume& v) { v.block(v.placed.at("One/TWO").keyBlock)[4 + 0x25] = 9; },
       FaultKind::ParentEntryNumberWrong, 12},
      {"previous link wrong", [](BuiltVolume& v) { v.block(3)[0] = 5; }, FaultKind::PreviousLinkWrong, 12},
      {"key block not a directory",
       [](BuiltVolume& v) { v.block(v.placed.at("One/TWO/Three").keyBlock)[4] = 0x15; }, FaultKind::NotADirectory,
       11},
      {"header pointer wrong", [](BuiltVolume& v) { v.entry("HELLO")[0x25] = 9; }, FaultKind::HeaderPointerWrong, 12},
      {"key pointer off the volume", [](BuiltVolume& v) { v.entry("TREE")[0x12] = 0x40; }, FaultKind::PointerOffVolume,
       12},
      {"storage type unknown", [](BuiltVolume& v) { v.entry("HELLO")[0] = 0x95; }, FaultKind::UnknownStorageType, 12},
      {"impossible date", [](BuiltVolume& v) { v.entry("HELLO")[0x24] = 30; }, FaultKind::ImpossibleDate, 12},
  };
  // Each case builds a fresh volume so that no damage carries over into the next case.
  for (const Case& c : cases) {
    BuiltVolume built = buildVolume(everyKindOfFile());
    c.damage(built);
    const Tree tree = treeOf(built);
    EXPECT_TRUE(hasFault(tree, c.kind)) << c.what;
    EXPECT_EQ(tree.entries.size(), c.entries) << c.what;
  }
}

// One/TWO holds Three and X, so the fault gives its key block, its path, the recorded 7 and the
// counted 2, with no other names.
TEST(ProdosTree, FaultsNameTheEntryAndTheirValues) {
  BuiltVolume built = buildVolume(everyKindOfFile());
  setFileCount(built, "One/TWO", 7);
  const Tree tree = treeOf(built);
  ASSERT_EQ(tree.faults.size(), 1u);
  EXPECT_EQ(tree.faults[0], (Fault{FaultKind::FileCountWrong, built.placed.at("One/TWO").keyBlock, "One/TWO", 7, 2, {}}));
}

TEST(ProdosTree, NestingDeeperThanTheBoundStops) {
  FileLayout nest = file("LEAF", {1});
  // Wraps LEAF in D0, then D1, and so on out to D34: 35 nested directories plus LEAF. Only the
  // outer kMaxDirectoryDepth (32) directories are listed, and LEAF is not among them.
  for (int depth = 0; depth < kMaxDirectoryDepth + 3; ++depth) nest = directory(numbered("D", depth), {nest});
  const BuiltVolume built = buildVolume(volume("DEEP", 280, {nest}));
  const Tree tree = treeOf(built);
  EXPECT_TRUE(hasFault(tree, FaultKind::DirectoryTooDeep));
  EXPECT_EQ(tree.entries.size(), static_cast<std::size_t>(kMaxDirectoryDepth));
}

TEST(ProdosTree, LargeVolumesAndLongDirectories) {
  VolumeLayout layout = volume("HARD.DISK", 65535, {});
  for (int i = 0; i < 60; ++i) layout.files.push_back(file(numbered("F", i), pattern(10, 1)));
  const BuiltVolume built = buildVolume(layout);
  EXPECT_EQ(built.bitmapPointer, 2 + 5);  // 61 entries take five directory blocks
  const Tree tree = treeOf(built);
  EXPECT_TRUE(tree.faults.empty());
  EXPECT_EQ(tree.entries.size(), 60u);
  // The volume directory's chain holds all five blocks, and the bitmap follows directly at block
  // 7.
  EXPECT_EQ(tree.directories[0].blocks.size(), 5u);
  EXPECT_EQ(tree.volume.totalBlocks, 65535);
}

}  // namespace
}  // namespace brackwater::prodos
