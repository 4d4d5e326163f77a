// The libFuzzer entry point for ProDOS volumes: the first byte says how the
// rest is laid out (bit 0 set: a 140 KB dump in DOS sector order, else a
// block image), the rest is the image. Opens the volume, walks the tree,
// reads every fork both ways, checks usage, lists and recovers deleted
// entries, checking what each promises; a
// broken promise aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fs/prodos/deleted.h"
#include "fs/prodos/detection.h"
#include "fs/prodos/file_reader.h"
#include "fs/prodos/memory_blocks.h"
#include "fs/prodos/tree.h"
#include "fs/prodos/usage.h"

namespace brackwater::fuzzing {
namespace {

using namespace brackwater::prodos;

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Forks up to this many bytes in all are read, so that a volume of files
// claiming 16 MiB each stays quick to fuzz.
constexpr std::size_t kReadBudget = std::size_t{8} << 20;

void exercise(const BlockSource& source) {
  const std::optional<Tree> tree = readTree(source);
  require(tree.has_value() == holdsVolumeDirectory(source), "readTree opens what detection accepts");
  if (!tree) return;
  const std::uint32_t total = tree->volume.totalBlocks;
  require(total <= source.blockCount(), "a volume fits its image");
  std::size_t budget = kReadBudget;
  for (std::size_t i = 0; i < tree->entries.size(); ++i) {
    const Entry& entry = tree->entries[i];
    require(entry.parent < static_cast<std::int32_t>(i), "parents come before their entries");
    require(entry.name.size() <= 15, "names are at most 15 characters");
    for (ForkChoice choice : {ForkChoice::Data, ForkChoice::Resource}) {
      const Fork& fork = choice == ForkChoice::Data ? entry.dataFork : entry.resourceFork;
      if (!entry.forksKnown || fork.eof > budget) continue;
      budget -= fork.eof;
      const ForkBytes exact = readEntryFork(source, *tree, i, choice);
      if (exact.ok) require(exact.bytes.size() == fork.eof, "a fork reads exactly end of file");
      const ForkBytes all = readEntryFork(source, *tree, i, choice, true);
      if (all.ok) {
        require(all.bytes.size() >= fork.eof, "allocated blocks cover end of file");
        require(all.bytes.size() == fork.eof || all.bytes.size() % 512 == 0, "allocated blocks are whole");
        if (exact.ok) require(std::equal(exact.bytes.begin(), exact.bytes.end(), all.bytes.begin()),
                              "allocated blocks begin with the fork");
      }
    }
  }
  const Usage usage = checkUsage(source, *tree);
  require(usage.claims.size() == total, "one claim per block");
  require(usage.bitmap.freeBlocks <= total, "no more free blocks than blocks");
  for (const DeletedEntry& deleted : findDeleted(source, *tree, usage)) {
    require(!deleted.name.empty() && deleted.name.size() <= 15, "deleted names are 1-15 characters");
    if (!deleted.recoverable || deleted.eof > budget) continue;
    budget -= deleted.eof;
    const ForkBytes bytes = recoverDeleted(source, *tree, deleted);
    require(!bytes.ok || bytes.bytes.size() == deleted.eof, "a recovered file is end of file long");
  }
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brackwater::prodos;
  if (size < 1) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  if ((data[0] & 1) != 0) {
    std::vector<std::uint8_t> dump(image.begin(), image.end());
    dump.resize(143360, 0);
    (void)volumeDirectoryOrders(dump);
    brackwater::fuzzing::exercise(DosOrderSource(dump));
  } else {
    brackwater::fuzzing::exercise(BlockImageSource(image));
  }
  return 0;
}
