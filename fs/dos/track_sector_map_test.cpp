/*
 * Checks buildTrackSectorMap against chains of list sectors that DiskBuilder writes onto a disk
 * image. Each test builds a map and compares whether the build succeeded, the printed event text,
 * count(), isEmpty() and, where it matters, all 65,536 positions. The parameterized cases cover
 * how offsets place pairs, later lists overwriting earlier ones, holes and trimming, and the
 * empty-file rule. The single tests cover every verbose message, the three ways a build fails, and
 * one map reused across builds showing nothing of an earlier build.
 */
#include "fs/dos/track_sector_map.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"

#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;

// One track/sector list sector as the disk holds it.
struct ListSector {
  // Where the list sits, the next list in its chain ((0, 0) ends it), the sector offset written
  // into the list, and its pairs from the first on.
  SectorRef at;
  SectorRef next;
  std::uint16_t sectorOffset = 0;
  std::vector<SectorRef> pairs;
};

std::unique_ptr<DiskImage> diskWithLists(const std::vector<ListSector>& lists) {
  DiskBuilder disk;
  // Each list lands in its own sector and the chain is only what the next links say, so a test can
  // write loops, descending offsets or links off the disk.
  for (const ListSector& list : lists) disk.writeTrackSectorList(list.at, list.next, list.sectorOffset, list.pairs);
  return disk.diskImage();
}

// `count` pairs, each naming a different sector somewhere on the disk.
std::vector<SectorRef> somePairs(int count, int seed = 0) {
  std::vector<SectorRef> pairs;
  for (int k = 0; k < count; ++k) {
    // Indexes start at 16, so with 16 sectors a track no pair lands on track 0 and none is (0, 0),
    // which the map would read as a hole; seed 0, k 0 gives index 16, pair (1, 0).
    int index = 16 + (seed + k) % (testing::kSectorsPerDisk - 16);
    pairs.push_back({static_cast<std::uint8_t>(index / 16), static_cast<std::uint8_t>(index % 16)});
  }
  return pairs;
}

// A list's pairs with only the given indexes set.
std::vector<SectorRef> pairsAt(const std::map<int, SectorRef>& pairs) {
  // Sized to the highest index plus one, every index not given left (0, 0); {{0, kA}, {121, kB}}
  // gives a full list of 122 pairs.
  std::vector<SectorRef> all(static_cast<std::size_t>(pairs.rbegin()->first) + 1);
  for (auto [index, pair] : pairs) all[static_cast<std::size_t>(index)] = pair;
  return all;
}

struct Build {
  bool succeeded = false;
  std::string output;
};

// Builds with the default placement by offset; `verbose` turns on the step messages, while faults
// print either way, as the quiet cases below show.
Build build(TrackSectorMap& map, const DiskImage& image, SectorRef firstList, bool verbose = false) {
  testing::PrintedEvents events(verbose);
  Build result;
  result.succeeded = buildTrackSectorMap(map, image, events.renderer, firstList);
  result.output = events.text();
  return result;
}

// Checks all 65,536 positions: those in `expected` hold their pair, all
// others (0, 0).
void expectEntries(const TrackSectorMap& map, const std::map<int, SectorRef>& expected) {
  int wrong = 0;
  for (int position = 0; position < TrackSectorMap::kPositions; ++position) {
    auto found = expected.find(position);
    SectorRef want = found == expected.end() ? SectorRef{} : found->second;
    SectorRef got = map.at(position);
    // Every wrong position is counted, but only the first five are reported, so one bad build
    // cannot flood the output.
    if (got != want && ++wrong <= 5) {
      ADD_FAILURE() << "position " << position << ": got " << int{got.track} << "/" << int{got.sector}
                    << ", want " << int{want.track} << "/" << int{want.sector};
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Four distinct pairs, none of them (0, 0), so each one counts as data.
constexpr SectorRef kA{18, 14}, kB{18, 13}, kC{19, 4}, kD{20, 0};

struct MapCase {
  const char* what;
  std::vector<ListSector> chain;  // the first one is the file's first list
  int count;
  bool isEmpty;
  std::map<int, SectorRef> entries;  // every position that is not (0, 0)
};

void PrintTo(const MapCase& test, std::ostream* out) { *out << test.what; }

class MapBuildTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapBuildTest, AssemblesTheFileFromItsLists) {
  const MapCase& test = GetParam();
  auto image = diskWithLists(test.chain);
  // The map holds 65,536 two-byte entries, so it lives on the heap.
  auto map = std::make_unique<TrackSectorMap>();
  Build result = build(*map, *image, test.chain.front().at);
  EXPECT_TRUE(result.succeeded);
  // Not verbose and nothing faulted, so nothing is printed.
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(map->count(), test.count);
  EXPECT_EQ(map->isEmpty(), test.isEmpty);
  expectEntries(*map, test.entries);
}

// Worked cases: a list stores all 122 of its pairs, zeros too, so in SameOffsetLaterListWins the
// second list at offset 0 clears kA to kC and leaves kD at 1; count reaches 122 and is trimmed to
// 2. In DescendingOffsets count is max(244 + 122, 0 + 122) = 366, trimmed to 245. In
// EmptyFirstListsThenData the first list sets isEmpty, and the trim clears it since 247 positions
// remain. OnlyListHasAnOffsetAndNoPairs is not empty: only offset 0 sets the flag.
INSTANTIATE_TEST_SUITE_P(
    Chains, MapBuildTest,
    ::testing::Values(
        MapCase{"OneList", {{{18, 15}, {}, 0, {kA, kB, kC}}}, 3, false, {{0, kA}, {1, kB}, {2, kC}}},
        MapCase{"OffsetsPlaceThePairs",
                {{{18, 15}, {18, 12}, 0, {kA}}, {{18, 12}, {}, 122, {kB, kC}}},
                124,
                false,
                {{0, kA}, {122, kB}, {123, kC}}},
        MapCase{"SameOffsetLaterListWinsZeroPairsIncluded",
                {{{18, 15}, {18, 12}, 0, {kA, kB, kC}}, {{18, 12}, {}, 0, {{}, kD}}},
                2,
                false,
                {{1, kD}}},
        MapCase{"DescendingOffsetsCountIsTheHighestEnd",
                {{{18, 15}, {18, 12}, 244, {kA}}, {{18, 12}, {}, 0, {kB}}},
                245,
                false,
                {{0, kB}, {244, kA}}},
        MapCase{"GapBetweenListsStaysEmpty",
                {{{18, 15}, {18, 12}, 0, {kA}}, {{18, 12}, {}, 1000, {kB}}},
                1001,
                false,
                {{0, kA}, {1000, kB}}},
        MapCase{"InnerHolesStayTrailingOnesAreTrimmed",
                {{{18, 15}, {}, 0, {{}, kA, {}, {}, kB, {}, {}}}},
                5,
                false,
                {{1, kA}, {4, kB}}},
        MapCase{"TrackZeroPairCountsAndIsNotTrimmed", {{{18, 15}, {}, 0, {kA, {0, 5}}}}, 2, false, {{0, kA}, {1, {0, 5}}}},
        MapCase{"SectorZeroPairCountsAndIsNotTrimmed", {{{18, 15}, {}, 0, {{7, 0}}}}, 1, false, {{0, {7, 0}}}},
        MapCase{"PairsOffTheDiskAreStoredAsTheyAre",
                {{{18, 15}, {}, 0, {{35, 0}, {0xFF, 0xFF}}}},
                2,
                false,
                {{0, {35, 0}}, {1, {0xFF, 0xFF}}}},
        MapCase{"FirstListOnTrackZero", {{{0, 5}, {}, 3, {kA}}}, 4, false, {{3, kA}}},
        MapCase{"ListAtTheTopFillsUpTo65535",
                {{{18, 15}, {}, 65536 - 122, pairsAt({{0, kA}, {121, kB}})}},
                65536,
                false,
                {{65414, kA}, {65535, kB}}},
        // The empty-file rule: a list with offset 0 and no pairs marks the file
        // empty, even when an earlier list held pairs at the same positions.
        MapCase{"OnlyListHasOffsetZeroAndNoPairs", {{{18, 15}, {}, 0, {}}}, 0, true, {}},
        MapCase{"SecondListWipesTheFirstAtOffsetZero",
                {{{18, 15}, {18, 12}, 0, {kA, kB}}, {{18, 12}, {}, 0, {}}},
                0,
                true,
                {}},
        // A random-access text file with its only record far from its start:
        // its first two lists are empty, yet the file holds data.
        MapCase{"EmptyFirstListsThenData",
                {{{18, 15}, {18, 14}, 0, {}}, {{18, 14}, {18, 13}, 122, {}}, {{18, 13}, {}, 244, {{}, {}, kC}}},
                247,
                false,
                {{246, kC}}},
        MapCase{"OnlyListHasAnOffsetAndNoPairs", {{{18, 15}, {}, 122, {}}}, 0, false, {}}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.what); });

// The first list holds 2 non-zero pairs, the second none; count reaches 244 and is trimmed to 3
// because (0, 7) at position 2 is the last data, while the hole at 1 is kept and listed as $00/0.
TEST(TrackSectorMap, EveryVerboseMessageInOrder) {
  auto image = diskWithLists({{{18, 15}, {18, 14}, 0, {kA, {}, {0, 7}}}, {{18, 14}, {}, 122, {}}});
  auto map = std::make_unique<TrackSectorMap>();
  Build result = build(*map, *image, {18, 15}, /*verbose=*/true);
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.output,
            "Processing track/sector list at $12/F:\n"
            "This TSlist has a sector offset of 0 and has 2 non-zero sectors.\n"
            "Processing track/sector list at $12/E:\n"
            "This TSlist has a sector offset of 122 and has 0 non-zero sectors.\n"
            "Track/sector list reduced from 244 sector entries to 3.\n"
            "Sectors used by file: $12/E $00/0 $00/7\n");
}

// Three full lists at offsets 0, 122 and 244, every pair non-zero, so nothing is trimmed and the
// sector line must print all 366 positions.
TEST(TrackSectorMap, LongSectorLineHoldsEveryPosition) {
  std::vector<ListSector> chain;
  for (int k = 0; k < 3; ++k) {
    SectorRef next = k < 2 ? SectorRef{20, static_cast<std::uint8_t>(k + 1)} : SectorRef{};
    chain.push_back({{20, static_cast<std::uint8_t>(k)}, next, static_cast<std::uint16_t>(122 * k), somePairs(122, k)});
  }
  auto image = diskWithLists(chain);
  auto map = std::make_unique<TrackSectorMap>();
  Build result = build(*map, *image, {20, 0}, /*verbose=*/true);
  EXPECT_TRUE(result.succeeded);
  std::string sectors = "Sectors used by file:";
  for (int position = 0; position < 366; ++position) {
    SectorRef ref = map->at(position);
    char text[16];
    std::snprintf(text, sizeof text, " $%02X/%X", ref.track, ref.sector);
    sectors += text;
  }
  EXPECT_EQ(map->count(), 366);
  EXPECT_TRUE(result.output.ends_with("Track/sector list reduced from 366 sector entries to 366.\n" + sectors + "\n"))
      << result.output;
}

// A first list of (0, 0) ends the chain at once: no list is read, and isEmpty stays false because
// only a list at offset 0 without pairs sets it.
TEST(TrackSectorMap, BuiltFromNoListAtAll) {
  DiskBuilder disk;
  auto image = disk.diskImage();
  auto map = std::make_unique<TrackSectorMap>();
  Build result = build(*map, *image, {0, 0}, /*verbose=*/true);
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(map->count(), 0);
  EXPECT_FALSE(map->isEmpty());
  EXPECT_EQ(result.output,
            "Track/sector list reduced from 0 sector entries to 0.\n"
            "Sectors used by file:\n");
}

// Offset 65,415 leaves room for 121 pairs, so pairs 0 to 120 fill positions 65,415 to 65,535 and
// pair 121 is dropped before the build fails; the same map is reused for the verbose round, which
// also checks a rebuild after a failure.
TEST(TrackSectorMap, OneListTooHighStoresWhatFitsThenFails) {
  auto image = diskWithLists({{{18, 15}, {}, 65536 - 121, somePairs(122)}});
  auto map = std::make_unique<TrackSectorMap>();
  for (bool verbose : {false, true}) {
    Build result = build(*map, *image, {18, 15}, verbose);
    EXPECT_FALSE(result.succeeded);
    std::string expected = "Too many sectors (got 65536 so far) in the combined track/sector lists.\n";
    if (verbose) {
      expected = "Processing track/sector list at $12/F:\n"
                 "This TSlist has a sector offset of 65415 and has 122 non-zero sectors.\n" +
                 expected;
    }
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(map->at(65415), somePairs(122)[0]);
    EXPECT_EQ(map->at(65535), somePairs(122)[120]);
  }
}

TEST(TrackSectorMap, ListSectorOffTheDiskFails) {
  struct Case {
    const char* what;
    SectorRef firstList;
    std::string verboseOutput;
  };
  const Case cases[] = {
      {"next list on track 35",
       {18, 15},
       "Processing track/sector list at $12/F:\n"
       "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
       "Processing track/sector list at $23/2:\n"
       "Bad track requested for track $23, sector $2.\n"
       "Track/sector list in sector $23/2 doesn't exist, corrupt?\n"},
      {"first list on sector 16",
       {18, 16},
       "Processing track/sector list at $12/10:\n"
       "Bad sector requested for track $12, sector $10.\n"
       "Track/sector list in sector $12/10 doesn't exist, corrupt?\n"},
  };
  // The only list links to (35, 2), which the first case reaches as its second list; the second
  // case starts at sector 16, one past the last sector of a 16-sector track.
  auto image = diskWithLists({{{18, 15}, {35, 2}, 0, {kA}}});
  auto map = std::make_unique<TrackSectorMap>();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Build verbose = build(*map, *image, test.firstList, true);
    EXPECT_FALSE(verbose.succeeded);
    EXPECT_EQ(verbose.output, test.verboseOutput);

    Build quiet = build(*map, *image, test.firstList, false);
    EXPECT_FALSE(quiet.succeeded);
    // Quiet output drops the step lines and keeps the fault messages from "Bad " on.
    EXPECT_EQ(quiet.output, test.verboseOutput.substr(test.verboseOutput.find("Bad ")));
  }
}

TEST(TrackSectorMap, ListChainThatLoopsBackFails) {
  struct Case {
    const char* what;
    std::vector<ListSector> chain;
    std::string message;
  };
  // The visited set catches each loop on its first return, whether a list links to itself, back to
  // the start, or into the middle of the chain; (0, 9) and (34, 15) are read as lists like any
  // other sector.
  const Case cases[] = {
      {"back to the first",
       {{{18, 15}, {18, 14}, 0, {kA}}, {{18, 14}, {18, 15}, 122, {kB}}},
       "Track/sector list in sector $12/F was already read for this file; its list chain loops back, corrupt?\n"},
      {"to itself",
       {{{18, 15}, {18, 15}, 0, {kA}}},
       "Track/sector list in sector $12/F was already read for this file; its list chain loops back, corrupt?\n"},
      {"back to the middle",
       {{{18, 15}, {0, 9}, 0, {kA}}, {{0, 9}, {34, 15}, 122, {kB}}, {{34, 15}, {0, 9}, 244, {kC}}},
       "Track/sector list in sector $00/9 was already read for this file; its list chain loops back, corrupt?\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto image = diskWithLists(test.chain);
    auto map = std::make_unique<TrackSectorMap>();
    Build result = build(*map, *image, test.chain.front().at);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.output, test.message);
  }
}

// The map is one for the whole run; whatever one file's build left in it,
// even a failed build, must not show in the next file's map.
TEST(TrackSectorMap, NextBuildStartsFromAnEmptyMap) {
  struct Case {
    const char* what;
    std::vector<ListSector> earlier;
    bool earlierSucceeds;
  };
  // Each earlier build writes positions the next file does not use: high positions only,
  // descending offsets, stale pairs under an empty file, or a failed build that already stored
  // pairs, 36 of them at 65,500 in the too-many case.
  const Case cases[] = {
      {"big file",
       {{{20, 0}, {20, 1}, 0, somePairs(122)}, {{20, 1}, {20, 2}, 122, somePairs(122, 1)},
        {{20, 2}, {}, 244, somePairs(60, 2)}},
       true},
      {"lists in descending order",
       {{{20, 0}, {20, 1}, 3000, somePairs(122)}, {{20, 1}, {}, 100, somePairs(122, 1)}},
       true},
      {"only high positions", {{{20, 0}, {}, 40000, somePairs(5)}}, true},
      {"empty file with stale pairs", {{{20, 0}, {20, 1}, 0, somePairs(50)}, {{20, 1}, {}, 0, {}}}, true},
      {"too many sectors", {{{20, 0}, {20, 1}, 10, somePairs(122)}, {{20, 1}, {}, 65500, somePairs(122, 1)}}, false},
      {"looping chain", {{{20, 0}, {20, 1}, 500, somePairs(122)}, {{20, 1}, {20, 0}, 7, somePairs(122, 1)}}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<ListSector> lists = test.earlier;
    lists.push_back({{21, 0}, {}, 0, {kA, {}, kB}});
    auto image = diskWithLists(lists);
    auto map = std::make_unique<TrackSectorMap>();

    // The earlier build runs on the same map, then the file {kA, (0, 0), kB} at offset 0 must come
    // out with count 3 and nothing else set.
    EXPECT_EQ(build(*map, *image, {20, 0}).succeeded, test.earlierSucceeds);
    EXPECT_TRUE(build(*map, *image, {21, 0}).succeeded);
    EXPECT_EQ(map->count(), 3);
    EXPECT_FALSE(map->isEmpty());
    expectEntries(*map, {{0, kA}, {2, kB}});
  }
}

}  // namespace
}  // namespace brackwater
