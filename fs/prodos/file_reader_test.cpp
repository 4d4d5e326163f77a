// Forks read back against the bytes the builder wrote, and the reads that
// must fail.

#include "fs/prodos/file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"
#include "tests/prodos_sources.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// Looks the entry up by its joined path with a linear search. On a miss it records a test failure
// and returns 0, so the test goes on and reads entry 0 instead of stopping.
std::size_t indexOf(const Tree& tree, const std::string& path) {
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    if (tree.joinedPathOf(i) == path) return i;
  }
  ADD_FAILURE() << "no entry " << path;
  return 0;
}

// Every file of every storage type, at each size that changes the layout.
TEST(ProdosFileReader, ReadsEveryForkExactlyEndOfFileLong) {
  VolumeLayout layout = everyKindOfFile(1600);
  // The sizes sit on layout edges. 0 is empty, and 511, 512 and 513 straddle one 512-byte block.
  // 131072 is 256 pointers of 512 bytes, the most one index block reaches, so 131073 needs a tree.
  // 300000 needs several index blocks.
  for (std::size_t size : {0u, 1u, 511u, 512u, 513u, 131072u, 131073u, 300000u}) {
    char name[16];
    // The name is "S" plus the size, e.g. "S300000", which fits the 16-byte buffer.
    std::snprintf(name, sizeof name, "S%zu", size);
    // Each file's pattern is seeded by its size, so files of different sizes hold different bytes.
    layout.files.push_back(file(name, pattern(size, static_cast<unsigned>(size))));
  }
  std::vector<std::uint8_t> sparseTree(400000, 0);
  // At 400000 bytes this is a tree. Only its last byte is nonzero, so with sparse layout every
  // earlier block, and the first index block, can be a hole.
  sparseTree[399999] = 7;  // a tree whose first index block is a hole
  layout.files.push_back(file("SPARSE.TREE", sparseTree));
  layout.files.back().sparse = true;
  const BuiltVolume built = buildVolume(layout);
  const BlockImageSource source(built.image);
  const Tree tree = readTree(source).value();
  EXPECT_TRUE(tree.faults.empty());

  std::vector<std::pair<std::string, const FileLayout*>> expected;
  // The lambda receives itself as `self` because a lambda cannot name itself. It flattens
  // directories into "/"-joined paths and keeps only the files.
  auto collect = [&](auto& self, const std::vector<FileLayout>& files, const std::string& prefix) -> void {
    for (const FileLayout& f : files) {
      const std::string path = prefix.empty() ? f.name : prefix + "/" + f.name;
      if (f.directory) self(self, f.children, path); else expected.emplace_back(path, &f);
    }
  };
  collect(collect, layout.files, "");
  ASSERT_EQ(expected.size(), 18u);
  for (const auto& [path, f] : expected) {
    const std::size_t i = indexOf(tree, path);
    const ForkBytes data = readEntryFork(source, tree, i, ForkChoice::Data);
    ASSERT_TRUE(data.ok) << path;
    EXPECT_EQ(data.bytes, f->data) << path;
    const ForkBytes resource = readEntryFork(source, tree, i, ForkChoice::Resource);
    // A resource read must succeed exactly when the layout gave the file a resource fork; a file
    // without one reads as not ok.
    EXPECT_EQ(resource.ok, f->resource.has_value()) << path;
    if (f->resource) {
      EXPECT_EQ(resource.bytes, *f->resource) << path;
    }
  }
  // Holes take no block, so the sparse tree uses only its master index, one index block and the
  // one data block that holds the nonzero byte.
  EXPECT_EQ(tree.entries[indexOf(tree, "SPARSE.TREE")].blocksUsed, 1 + 1 + 1);
}

TEST(ProdosFileReader, EndOfFilePastTheStructureReadsAsZeros) {
  FileLayout seedling = file("MAX.SEEDLING", pattern(100, 1));
  // End of file is set past the seedling's single block, which is all the structure can reach.
  seedling.eof = 2000;
  const BuiltVolume built = buildVolume(volume("V", 280, {seedling}));
  const BlockImageSource source(built.image);
  const ForkBytes read = readEntryFork(source, readTree(source).value(), 0, ForkChoice::Data);
  ASSERT_TRUE(read.ok);
  std::vector<std::uint8_t> expected = pattern(100, 1);
  // Bytes 100 to 511 come from the key block, which the builder zeroed. Bytes 512 to 1999 lie past
  // the structure and read as zeros.
  expected.resize(512, 0);  // the rest of the key block: zeros as built
  expected.resize(2000, 0);
  EXPECT_EQ(read.bytes, expected);
}

TEST(ProdosFileReader, FailsWithTheFaultThatStoppedIt) {
  BuiltVolume built = buildVolume(everyKindOfFile());
  const Placed sapling = built.placed.at("Sapling.Bin");
  const Placed tree = built.placed.at("TREE");
  // Sapling pointer 3 is pointed off the volume. The expected fault names the index block that
  // holds the pointer, and the pointer's value.
  setIndexPointer(built, sapling.keyBlock, 3, 5000);
  setIndexPointer(built, tree.keyBlock, 1, 280);
  const std::uint16_t helloBlock = built.placed.at("HELLO").keyBlock;
  // HELLO's key block becomes unreadable, yet the tree still reads, so the failure shows up only
  // when the fork is read.
  const DamagedSource source(built.image, {helloBlock});
  const Tree walked = readTree(source).value();
  struct Case {
    const char* path;
    Fault fault;
  };
  const Case cases[] = {
      {"Sapling.Bin", {FaultKind::PointerOffVolume, sapling.keyBlock, "Sapling.Bin", 5000, 0, {}}},
      {"TREE", {FaultKind::PointerOffVolume, tree.keyBlock, "TREE", 280, 0, {}}},
      {"HELLO", {FaultKind::BlockUnreadable, helloBlock, "HELLO", 0, 0, {}}},
  };
  for (const Case& c : cases) {
    const ForkBytes read = readEntryFork(source, walked, indexOf(walked, c.path), ForkChoice::Data);
    EXPECT_FALSE(read.ok) << c.path;
    EXPECT_EQ(read.fault, c.fault) << c.path;
  }
  EXPECT_FALSE(readEntryFork(source, walked, indexOf(walked, "One"), ForkChoice::Data).ok);
}

TEST(ProdosFileReader, AllocatedBlocksReachTheIndexsLastBlock) {
  BuiltVolume built = buildVolume(volume("V", 280, {file("SHORT", pattern(600, 3)), file("OTHER", pattern(512, 4))}));
  const Placed shortFile = built.placed.at("SHORT");
  const std::uint16_t tail = built.placed.at("OTHER").keyBlock;
  // SHORT's 600 bytes fill positions 0 and 1. Pointer 4 now names OTHER's data block, past end of
  // file, and positions 2 and 3 stay holes.
  setIndexPointer(built, shortFile.keyBlock, 4, tail);  // a block past end of file
  const BlockImageSource source(built.image);
  const Tree tree = readTree(source).value();
  const ForkBytes exact = readEntryFork(source, tree, 0, ForkChoice::Data);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.bytes, pattern(600, 3));
  // With allocated blocks the read runs to position 4. That gives 5 blocks, 2560 bytes: the 600
  // bytes, zeros up to 2048, then OTHER's 512 bytes.
  const ForkBytes all = readEntryFork(source, tree, 0, ForkChoice::Data, true);
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.bytes.size(), 5u * 512);
  std::vector<std::uint8_t> expected = pattern(600, 3);
  expected.resize(4 * 512, 0);
  const std::vector<std::uint8_t> other = pattern(512, 4);
  expected.insert(expected.end(), other.begin(), other.end());
  EXPECT_EQ(all.bytes, expected);
}

}  // namespace
}  // namespace brackwater::prodos
