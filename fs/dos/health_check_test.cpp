#include "fs/dos/health_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_disks.h"
#include "tests/disk_builder.h"
#include "fs/dos/catalog_walk.h"
#include "fs/dos/deleted_file.h"
#include "fs/dos/quiet_volume_events.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;

// The builder lays HELLO out as list $12/F and data $12/E, OTHER as list
// $12/D and data $12/C $12/B, both in catalog sector $11/F.
constexpr SectorRef kHelloList{18, 15}, kHelloData{18, 14};
constexpr SectorRef kOtherList{18, 13}, kOtherFirstData{18, 12}, kOtherSecondData{18, 11};
constexpr SectorRef kCatalog{17, 15};
constexpr SectorRef kNobodys{32, 3};

DiskBuilder twoFiles() {
  DiskBuilder disk;
  disk.addFile("HELLO", testing::kTypeApplesoft,
               DiskBuilder::basicContents(std::vector<std::uint8_t>(40, 0x3A)));
  disk.addFile("OTHER", testing::kTypeText, DiskBuilder::textContents(std::string(300, 'X')));
  return disk;
}

// Sets or clears a sector's bit in the VTOC's free-sector map: the first
// byte of a track holds sectors 15 to 8, the second 7 to 0.
void markFree(DiskBuilder& disk, SectorRef ref, bool free = true) {
  std::size_t at = testing::kBitmapOffset + 4 * std::size_t{ref.track} + (ref.sector >= 8 ? 0 : 1);
  std::uint8_t bit = static_cast<std::uint8_t>(1u << (ref.sector & 7));
  std::uint8_t& byte = disk.sector(testing::kVtocSector)[at];
  byte = static_cast<std::uint8_t>(free ? byte | bit : byte & ~bit);
}

void setLink(DiskBuilder& disk, SectorRef at, SectorRef to) {
  disk.sector(at)[1] = to.track;
  disk.sector(at)[2] = to.sector;
}

std::string sectorName(SectorRef ref) {
  char text[16];
  std::snprintf(text, sizeof text, "$%02X/%X", ref.track, ref.sector);
  return text;
}

std::string trimmed(const FileName& name) {
  std::string text(name.view());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string faultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::TrackOffTheDisk:
      return "TrackOffTheDisk";
    case FaultKind::SectorOffTheDisk:
      return "SectorOffTheDisk";
    case FaultKind::SectorUnreadable:
      return "SectorUnreadable";
    case FaultKind::ListLoops:
      return "ListLoops";
    case FaultKind::CatalogLoops:
      return "CatalogLoops";
    default:
      return "other";
  }
}

// Every field a finding of its kind carries, on one line.
std::string summary(const HealthFinding& finding) {
  static const char* const kKinds[] = {"UsedButMarkedFree",   "LostSectors",        "CrossLinked",
                                       "ListChainBroken",     "CatalogChainBroken", "ListOffsetWrong",
                                       "EntryAfterNeverUsed", "UnreadableSectors"};
  std::ostringstream text;
  text << kKinds[static_cast<int>(finding.kind)];
  if (!finding.file.empty()) text << ' ' << trimmed(finding.file);
  if (!finding.otherFile.empty()) text << " & " << trimmed(finding.otherFile);
  for (const FileName& name : finding.moreFiles) text << " & " << trimmed(name);
  for (SectorRef ref : finding.sectors) text << ' ' << sectorName(ref);
  if (finding.claimants > 2) text << " (" << finding.claimants << ')';
  switch (finding.kind) {
    case FindingKind::ListChainBroken:
    case FindingKind::CatalogChainBroken:
      text << " from " << sectorName(finding.list) << ' ' << faultName(finding.fault.kind) << ' '
           << sectorName(finding.fault.sector);
      break;
    case FindingKind::ListOffsetWrong:
      text << " list " << sectorName(finding.list) << " offset " << finding.offsetFound << " not "
           << finding.offsetExpected;
      break;
    case FindingKind::EntryAfterNeverUsed:
      text << " at " << sectorName(finding.list) << " entry " << finding.entryIndex;
      break;
    default:
      break;
  }
  return text.str();
}

struct HealthCase {
  const char* name;
  std::function<void(DiskBuilder&)> damage;
  std::vector<std::string> findings;
  std::vector<SectorRef> unreadable{};  // sectors the container could not give
};

const HealthCase kHealthCases[] = {
    {"clean", [](DiskBuilder&) {}, {}},
    {"deleted file's sectors are free, not lost", [](DiskBuilder& disk) { disk.deleteFile("HELLO"); }, {}},
    {"used sector marked free",
     [](DiskBuilder& disk) { markFree(disk, kHelloData); },
     {"UsedButMarkedFree HELLO $12/E"}},
    {"list, catalog and VTOC marked free",
     [](DiskBuilder& disk) {
       markFree(disk, kHelloList);
       markFree(disk, kHelloData);
       markFree(disk, kOtherList);
       markFree(disk, kCatalog);
       markFree(disk, testing::kVtocSector);
     },
     {"UsedButMarkedFree HELLO $12/E $12/F", "UsedButMarkedFree OTHER $12/D",
      "UsedButMarkedFree catalog $11/F", "UsedButMarkedFree VTOC $11/0"}},
    {"sector nobody owns marked used",
     [](DiskBuilder& disk) { markFree(disk, kNobodys, false); },
     {"LostSectors $20/3"}},
    {"catalog track kept in use past a short chain",
     [](DiskBuilder& disk) { setLink(disk, kCatalog, {}); },
     {}},
    {"DOS image freed",
     [](DiskBuilder& disk) {
       for (std::uint8_t track = 0; track < 3; ++track) {
         for (std::uint8_t sector = 0; sector < 16; ++sector) markFree(disk, {track, sector});
       }
     },
     {}},
    {"DOS image partly freed: what stays in use is still DOS's",
     [](DiskBuilder& disk) {
       for (std::uint8_t track = 0; track < 3; ++track) {
         for (std::uint8_t sector = 0; sector < 16; ++sector) markFree(disk, {track, sector});
       }
       markFree(disk, {1, 4}, false);
     },
     {}},
    {"a file on tracks DOS left",
     [](DiskBuilder& disk) {
       for (std::uint8_t track = 0; track < 3; ++track) {
         for (std::uint8_t sector = 0; sector < 16; ++sector) markFree(disk, {track, sector});
       }
       markFree(disk, {1, 4}, false);
       disk.writeTrackSectorList(kOtherList, {}, 0, {kOtherFirstData, kOtherSecondData, {1, 4}, {1, 5}});
     },
     {"UsedButMarkedFree OTHER $01/5"}},
    {"two files share a sector",
     [](DiskBuilder& disk) {
       disk.writeTrackSectorList(kOtherList, {}, 0, {kOtherFirstData, kHelloData});
     },
     {"CrossLinked HELLO & OTHER $12/E", "LostSectors $12/B"}},
    {"a catalog sector two files name",
     [](DiskBuilder& disk) {
       disk.writeTrackSectorList(kHelloList, {}, 0, {kHelloData, {17, 14}});
       disk.writeTrackSectorList(kOtherList, {}, 0, {kOtherFirstData, {17, 14}, kOtherSecondData, {17, 14}});
     },
     {"CrossLinked catalog & HELLO & OTHER $11/E (3)"}},
    {"two entries name one looping chain",
     [](DiskBuilder& disk) {
       disk.writeEntry(kCatalog, 1,
                       {.firstList = kHelloList, .type = testing::kTypeText, .name = "OTHER", .sectorCount = 3});
       disk.writeTrackSectorList(kHelloList, kHelloList, 5, {kHelloData});
     },
     {"ListOffsetWrong HELLO list $12/F offset 5 not 0", "ListChainBroken HELLO from $12/F ListLoops $12/F",
      "ListOffsetWrong OTHER list $12/F offset 5 not 0", "ListChainBroken OTHER from $12/F ListLoops $12/F",
      "CrossLinked HELLO & OTHER $12/E $12/F", "LostSectors $12/B $12/C $12/D"}},
    {"a file over the catalog",
     [](DiskBuilder& disk) {
       disk.writeTrackSectorList(kOtherList, {}, 0,
                                 {kOtherFirstData, kOtherSecondData, {17, 14}, kOtherList});
     },
     {"CrossLinked catalog & OTHER $11/E"}},
    {"list chain loops",
     [](DiskBuilder& disk) {
       disk.writeTrackSectorList(kOtherList, {32, 0}, 0, {kOtherFirstData, kOtherSecondData});
       disk.writeTrackSectorList({32, 0}, kOtherList, 122, {});
       disk.setVtoc({});
     },
     {"ListChainBroken OTHER from $20/0 ListLoops $12/D"}},
    {"list links off the disk",
     [](DiskBuilder& disk) {
       disk.writeTrackSectorList(kOtherList, {35, 0}, 0, {kOtherFirstData, kOtherSecondData});
     },
     {"ListChainBroken OTHER from $12/D TrackOffTheDisk $23/0"}},
    {"first list off the disk",
     [](DiskBuilder& disk) {
       disk.writeEntry(kCatalog, 2,
                       EntryFields{.firstList = {17, 16}, .type = testing::kTypeText, .name = "GONE"});
     },
     {"ListChainBroken GONE from $00/0 SectorOffTheDisk $11/10"}},
    {"unreadable list",
     [](DiskBuilder&) {},
     {"ListChainBroken OTHER from $00/0 SectorUnreadable $12/D", "LostSectors $12/B $12/C $12/D",
      "UnreadableSectors $12/D"},
     {kOtherList}},
    {"unreadable free sector", [](DiskBuilder&) {}, {"UnreadableSectors $20/3"}, {kNobodys}},
    {"wrong list offset",
     [](DiskBuilder& disk) {
       disk.writeEntry(kCatalog, 2,
                       EntryFields{.firstList = {32, 15}, .type = testing::kTypeBinary, .name = "BIG"});
       disk.writeTrackSectorList({32, 15}, {32, 14}, 0, {{32, 13}});
       disk.writeTrackSectorList({32, 14}, {32, 12}, 0, {{32, 11}});
       disk.writeTrackSectorList({32, 12}, {}, 244, {{32, 10}});
       disk.writeSector({32, 13}, {});
       disk.writeSector({32, 11}, {});
       disk.writeSector({32, 10}, {});
       disk.setVtoc({});
     },
     {"ListOffsetWrong BIG list $20/E offset 0 not 122"}},
    {"entry after a never-used entry",
     [](DiskBuilder& disk) {
       disk.writeEntry(kCatalog, 3,
                       EntryFields{.firstList = kOtherList, .type = testing::kTypeText, .name = "OTHER"});
       disk.writeEntry(kCatalog, 1, EntryFields{});
     },
     {"EntryAfterNeverUsed OTHER at $11/F entry 3"}},
    {"a deleted entry is no never-used one",
     [](DiskBuilder& disk) {
       disk.writeEntry(kCatalog, 2,
                       EntryFields{.firstList = kOtherList, .type = testing::kTypeText, .name = "OTHER"});
       disk.writeEntry(kCatalog, 1, EntryFields{.firstList = {20, 3}, .name = "OLD", .deleted = true});
     },
     {}},
    {"catalog chain leaves the disk",
     [](DiskBuilder& disk) {
       setLink(disk, kCatalog, {40, 1});
     },
     {"CatalogChainBroken from $11/F TrackOffTheDisk $28/1"}},
    {"catalog chain loops",
     [](DiskBuilder& disk) {
       setLink(disk, {17, 1}, {17, 9});
     },
     {"CatalogChainBroken from $11/1 CatalogLoops $11/9"}},
    {"VTOC names a catalog sector off the disk",
     [](DiskBuilder& disk) {
       disk.setVtoc({.firstCatalog = {17, 16}});
     },
     {"CatalogChainBroken from $00/0 SectorOffTheDisk $11/10", "LostSectors $12/B $12/C $12/D $12/E $12/F"}},
};

void PrintTo(const HealthCase& test, std::ostream* out) { *out << test.name; }

class HealthCheck : public ::testing::TestWithParam<HealthCase> {};

TEST_P(HealthCheck, FindsExactlyWhatIsWrong) {
  DiskBuilder disk = twoFiles();
  GetParam().damage(disk);
  auto image = disk.diskImage();
  for (SectorRef ref : GetParam().unreadable)
    image->markUnreadable(image->indexOf(ref), SectorStatus::DataChecksum);

  HealthReport report = checkVolumeHealth(*image);
  std::vector<std::string> found;
  for (const HealthFinding& finding : report.findings) found.push_back(summary(finding));
  EXPECT_EQ(found, GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(Health, HealthCheck, ::testing::ValuesIn(kHealthCases),
                         [](const ::testing::TestParamInfo<HealthCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(HealthCheckCounts, FreeSectorsAndDos) {
  // A fresh disk leaves 496 sectors free: 560 less DOS's 48 and the catalog
  // track's 16. HELLO takes 2, OTHER 3.
  auto image = twoFiles().diskImage();
  HealthReport report = checkVolumeHealth(*image);
  EXPECT_EQ(report.freeSectors, 491);
  EXPECT_TRUE(report.dosOnDisk);
  EXPECT_FALSE(report.problems());

  DiskBuilder noDos = twoFiles();
  for (std::uint8_t sector = 0; sector < 16; ++sector) markFree(noDos, {2, sector});
  EXPECT_FALSE(checkVolumeHealth(*noDos.diskImage()).dosOnDisk);
}

// A 13-sector disk keeps a track's sectors in the top 13 bits of its two
// map bytes: sector 12 is bit 7 of the first byte, sector 0 bit 3 of the
// second.
TEST(HealthCheckCounts, ThirteenSectorMap) {
  auto image = std::make_unique<DiskImage>(kDos33Geometry);
  image->reset({35, 13});
  std::uint8_t* vtoc = image->bytes() + std::size_t{17 * 13} * kSectorSize;
  for (std::size_t track = 0; track < 35; ++track) {
    bool reserved = track <= 2 || track == 17;
    vtoc[testing::kBitmapOffset + 4 * track] = reserved ? 0x00 : 0xFF;
    vtoc[testing::kBitmapOffset + 4 * track + 1] = reserved ? 0x00 : 0xF8;
  }
  vtoc[testing::kBitmapOffset + 4 * 5] = 0x7F;      // $05/C in use
  vtoc[testing::kBitmapOffset + 4 * 6 + 1] = 0xF0;  // $06/0 in use

  HealthReport report = checkVolumeHealth(*image);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(summary(report.findings[0]), "LostSectors $05/C $06/0");
  EXPECT_EQ(report.freeSectors, 31 * 13 - 2);
  EXPECT_TRUE(report.dosOnDisk);
}

TEST(HealthCheckCounts, SampleDiskIsClean) {
  HealthReport report = checkVolumeHealth(*testing::buildSampleDisk().diskImage());
  EXPECT_FALSE(report.problems());
}

// 2,009 entries that all name one chain of 224 lists: each list is one
// cross-linked sector, reported once with the count of the files that claim
// it, and the chain is walked once.
TEST(HealthCheckCounts, ThousandsOfEntriesOnOneChain) {
  HealthReport report = checkVolumeHealth(*bench::sharedChainDisk().diskImage());
  ASSERT_EQ(report.findings.size(), 1u);
  const HealthFinding& shared = report.findings[0];
  EXPECT_EQ(shared.kind, FindingKind::CrossLinked);
  EXPECT_EQ(shared.claimants, bench::kSharedChainEntries);
  ASSERT_EQ(shared.sectors.size(), std::size_t{bench::kSharedChainLists});
  EXPECT_EQ(shared.sectors.front(), (SectorRef{21, 0}));
  EXPECT_EQ(shared.sectors.back(), (SectorRef{34, 15}));
  EXPECT_EQ(trimmed(shared.file), "SHARED 1");
  EXPECT_EQ(trimmed(shared.otherFile), "SHARED 2");
  ASSERT_EQ(shared.moreFiles.size(), 2u);
  EXPECT_EQ(trimmed(shared.moreFiles[1]), "SHARED 4");
  EXPECT_EQ(report.freeSectors, 0);
}

TEST(HealthCheckCounts, OwnersNamedByKind) {
  DiskBuilder disk = twoFiles();
  disk.writeTrackSectorList(kOtherList, {}, 0, {kOtherFirstData, kOtherSecondData, {1, 3}});
  HealthReport report = checkVolumeHealth(*disk.diskImage());
  ASSERT_EQ(report.findings.size(), 1u);
  const HealthFinding& crossLink = report.findings[0];
  EXPECT_EQ(crossLink.fileOwner.kind, OwnerKind::Dos);
  EXPECT_EQ(crossLink.otherFileOwner.kind, OwnerKind::File);
  EXPECT_EQ(crossLink.otherFileOwner.file, 1);
}

// Damaged and fuzzed disks: whatever the bytes, the check and the recovery
// of every deleted entry end, and read nothing outside the image.
TEST(HealthCheckCounts, GarbageDisksEnd) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 40; ++round) {
    // Half the rounds every sector but the VTOC is garbage, the first
    // catalog sector's entries all deleted in every other one; the others,
    // eight sectors anywhere.
    DiskBuilder disk = twoFiles();
    bool wholeDisk = round < 20;
    for (int k = 0; k < (wholeDisk ? testing::kSectorsPerDisk : 8); ++k) {
      std::size_t sector = wholeDisk ? static_cast<std::size_t>(k) : random() % testing::kSectorsPerDisk;
      if (wholeDisk && sector == static_cast<std::size_t>(testing::sectorIndex(testing::kVtocSector)))
        continue;
      for (std::size_t i = 0; i < kSectorSize; ++i) {
        disk.bytes()[sector * kSectorSize + i] = static_cast<std::uint8_t>(byte(random));
      }
    }
    if (wholeDisk && round % 2 == 1) {
      for (std::size_t entry = 0; entry < 7; ++entry) disk.sector(kCatalog)[11 + 35 * entry] = 0xFF;
    }
    auto image = disk.diskImage();
    HealthReport report = checkVolumeHealth(*image);
    EXPECT_GE(report.freeSectors, 0);
    SectorOwnership owners = SectorOwnership::of(*image);
    auto map = std::make_unique<TrackSectorMap>();
    QuietVolumeEvents quiet;
    walkCatalog(*image, quiet, [&](const CatalogEntry& entry) {
      FileEntry facts = describeDeletedEntry(entry);
      DeletedFileRecovery recovery = recoverDeletedFile(*image, owners, entry, *map, facts);
      EXPECT_LE(recovery.doubtfulSectors.size(), 560u);
      return true;
    });
  }
}

}  // namespace
}  // namespace brackwater
