#include "volume/track_sector_map.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "common/bounded_text.h"

namespace brackwater {
namespace {

// A track/sector list sector: the next list, the file position of its first
// pair, and 122 sector pairs.
constexpr int kPairsPerList = 122;
constexpr std::size_t kSectorOffsetAt = 5;
constexpr std::size_t kFirstPairAt = 12;
static_assert(sizeof(SectorRef) == 2, "map entries are stored exactly as the list's pairs");

SectorRef nextList(const Sector& list) { return {list[1], list[2]}; }

bool hasNonZeroPair(const Sector& list) {
  for (int k = 0; k < kPairsPerList; ++k) {
    std::size_t at = kFirstPairAt + 2 * static_cast<std::size_t>(k);
    if ((list[at] | list[at + 1]) != 0) return true;
  }
  return false;
}

int countNonZeroPairs(const Sector& list) {
  int nonZero = 0;
  for (int k = 0; k < kPairsPerList; ++k) {
    std::size_t at = kFirstPairAt + 2 * static_cast<std::size_t>(k);
    nonZero += (list[at] | list[at + 1]) != 0;
  }
  return nonZero;
}

void sayList(Console& console, std::string_view before, SectorRef list, std::string_view after) {
  Message message;
  message << before << TrackHex{list.track} << '/' << Hex{list.sector} << after;
  console.write(message.view());
}

}  // namespace

void TrackSectorMap::clear() {
  std::fill(entries_.begin() + writtenBegin_, entries_.begin() + writtenEnd_, SectorRef{});
  writtenBegin_ = writtenEnd_ = 0;
  count_ = 0;
  isEmpty_ = false;
}

bool TrackSectorMap::storeList(const Sector& list, Console& console, bool verbose) {
  int sectorOffset = readWord(&list[kSectorOffsetAt]);
  // A list for the file's first positions without a single pair marks the
  // file empty; the pairs are counted only for the verbose message.
  if (sectorOffset == 0 && !hasNonZeroPair(list)) isEmpty_ = true;
  if (verbose) {
    int nonZero = countNonZeroPairs(list);
    Message message;
    message << "This TSlist has a sector offset of " << Decimal{sectorOffset} << " and has "
            << Decimal{nonZero} << " non-zero sectors.\n";
    console.write(message.view());
  }
  int stored = std::min(kPairsPerList, kPositions - sectorOffset);
  if (writtenEnd_ == writtenBegin_) writtenBegin_ = sectorOffset;
  writtenBegin_ = std::min(writtenBegin_, sectorOffset);
  writtenEnd_ = std::max(writtenEnd_, sectorOffset + stored);
  std::memcpy(&entries_[static_cast<std::size_t>(sectorOffset)], &list[kFirstPairAt],
              sizeof(SectorRef) * static_cast<std::size_t>(stored));
  if (stored < kPairsPerList) {
    Message message;
    message << "Too many sectors (got " << Decimal{kPositions}
            << " so far) in the combined track/sector lists.\n";
    console.write(message.view());
    return false;
  }
  count_ = std::max(count_, sectorOffset + kPairsPerList);
  return true;
}

void TrackSectorMap::trim(Console& console, bool verbose) {
  int spanned = count_;
  // Most files end well inside their last list: step back over runs of four
  // empty entries at a time before looking at single ones.
  while (spanned >= 4) {
    std::uint64_t fourEntries;
    std::memcpy(&fourEntries, &entries_[static_cast<std::size_t>(spanned - 4)], sizeof fourEntries);
    if (fourEntries != 0) break;
    spanned -= 4;
  }
  while (spanned > 0 && entries_[static_cast<std::size_t>(spanned - 1)].isNone()) --spanned;
  if (verbose) {
    Message message;
    message << "Track/sector list reduced from " << Decimal{count_} << " sector entries to "
            << Decimal{spanned} << ".\n";
    console.write(message.view());
  }
  count_ = spanned;
  // A random-access text file whose records all lie far from its start has
  // a first list with no pairs, which marks the file empty; a map that still
  // holds a sector after the trim is not empty all the same.
  if (count_ > 0) isEmpty_ = false;
}

void TrackSectorMap::printSectorsUsed(Console& console) const {
  Message line;
  line << "Sectors used by file:";
  for (int position = 0; position < count_; ++position) {
    if (line.size() + 8 > Message::kCapacity) {
      console.write(line.view());
      line.clear();
    }
    SectorRef ref = entries_[static_cast<std::size_t>(position)];
    line << " $" << TrackHex{ref.track} << '/' << Hex{ref.sector};
  }
  line << '\n';
  console.write(line.view());
}

bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, Console& console, bool verbose,
                         SectorRef firstList) {
  map.clear();
  std::bitset<kSectorsPerDisk> visited;
  for (SectorRef at = firstList; !at.isNone();) {
    if (verbose) sayList(console, "Processing track/sector list at $", at, ":\n");
    const Sector* list = locateSector(image, console, at);
    if (list == nullptr) {
      sayList(console, "Track/sector list in sector $", at, " doesn't exist, corrupt?\n");
      return false;
    }
    if (visited.test(static_cast<std::size_t>(at.index()))) {
      sayList(console, "Track/sector list in sector $", at,
              " was already read for this file; its list chain loops back, corrupt?\n");
      return false;
    }
    visited.set(static_cast<std::size_t>(at.index()));
    if (!map.storeList(*list, console, verbose)) return false;
    at = nextList(*list);
  }
  map.trim(console, verbose);
  if (verbose) map.printSectorsUsed(console);
  return true;
}

}  // namespace brackwater
