#include "fs/dos/track_sector_map.h"
#include "fs/dos/locate_sector.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "fs/dos/format.h"

namespace brackwater {
namespace {

// A track/sector list sector: the next list, the file position of its first
// pair, and 122 sector pairs.
constexpr int kPairsPerList = format::kPairsPerList;
constexpr std::size_t kSectorOffsetAt = format::kListSectorOffset;
constexpr std::size_t kFirstPairAt = format::kListFirstPair;
static_assert(sizeof(SectorRef) == 2, "map entries are stored exactly as the list's pairs");

SectorRef nextList(const Sector& list) { return {list[format::kListNextLink], list[format::kListNextLink + 1]}; }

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

}  // namespace

void TrackSectorMap::clear() {
  std::fill(entries_.begin() + writtenBegin_, entries_.begin() + writtenEnd_, SectorRef{});
  writtenBegin_ = writtenEnd_ = 0;
  count_ = 0;
  isEmpty_ = false;
  listCount_ = 0;
  firstListOffset_ = 0;
}

bool TrackSectorMap::storeList(const Sector& list, VolumeEvents& events) {
  int sectorOffset = readWord(&list[kSectorOffsetAt]);
  if (listCount_++ == 0) firstListOffset_ = sectorOffset;
  // A list for the file's first positions without a single pair marks the
  // file empty; the pairs are counted only for the verbose message.
  if (sectorOffset == 0 && !hasNonZeroPair(list)) isEmpty_ = true;
  if (events.wantsSteps()) events.step({VolumeStep::Kind::IndexRead, {}, sectorOffset, countNonZeroPairs(list)});
  int stored = std::min(kPairsPerList, kPositions - sectorOffset);
  if (writtenEnd_ == writtenBegin_) writtenBegin_ = sectorOffset;
  writtenBegin_ = std::min(writtenBegin_, sectorOffset);
  writtenEnd_ = std::max(writtenEnd_, sectorOffset + stored);
  std::memcpy(&entries_[static_cast<std::size_t>(sectorOffset)], &list[kFirstPairAt],
              sizeof(SectorRef) * static_cast<std::size_t>(stored));
  if (stored < kPairsPerList) {
    events.fault({FaultKind::TooManySectors, Severity::Failure, {}, static_cast<std::uint32_t>(kPositions)});
    return false;
  }
  count_ = std::max(count_, sectorOffset + kPairsPerList);
  return true;
}

void TrackSectorMap::trim(VolumeEvents& events) {
  int spanned = count_;
  // Most files end well inside their last list: step back over runs of
  // sixteen empty entries at a time, then four, before looking at single ones.
  while (spanned >= 16) {
    std::uint64_t words[4];
    std::memcpy(words, &entries_[static_cast<std::size_t>(spanned - 16)], sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
    spanned -= 16;
  }
  while (spanned >= 4) {
    std::uint64_t fourEntries;
    std::memcpy(&fourEntries, &entries_[static_cast<std::size_t>(spanned - 4)], sizeof fourEntries);
    if (fourEntries != 0) break;
    spanned -= 4;
  }
  while (spanned > 0 && entries_[static_cast<std::size_t>(spanned - 1)].isNone()) --spanned;
  if (events.wantsSteps()) events.step({VolumeStep::Kind::IndexTrimmed, {}, count_, spanned});
  count_ = spanned;
  // A random-access text file whose records all lie far from its start has
  // a first list with no pairs, which marks the file empty; a map that still
  // holds a sector after the trim is not empty all the same.
  if (count_ > 0) isEmpty_ = false;
}

bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, VolumeEvents& events, SectorRef firstList) {
  map.clear();
  std::bitset<kMaxSectors> visited;
  for (SectorRef at = firstList; !at.isNone();) {
    if (events.wantsSteps()) events.step({VolumeStep::Kind::IndexReached, at});
    const Sector* list = locateSector(image, events, at);
    if (list == nullptr) {
      events.fault({FaultKind::ListMissing, Severity::Failure, at});
      return false;
    }
    std::size_t index = static_cast<std::size_t>(image.indexOf(at));
    if (visited.test(index)) {
      events.fault({FaultKind::ListLoops, Severity::Failure, at});
      return false;
    }
    visited.set(index);
    if (!map.storeList(*list, events)) return false;
    at = nextList(*list);
  }
  map.trim(events);
  if (events.wantsSteps()) events.step({VolumeStep::Kind::FilePlaces, {}, 0, 0, map.places()});
  return true;
}

}  // namespace brackwater
