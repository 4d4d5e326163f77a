/*
 * Tests that a file written and then deleted on a built disk can be described and recovered.
 * DeletedDisk keeps the builder, the deleted file's handle, the image and one map across calls;
 * damage or reuse is applied to the builder before recover(). recover() takes a fresh image,
 * builds sector ownership from it, describes the deleted entry, recovers it into that description,
 * and reads data through the map only once the file opened. The cases cover the shown name,
 * byte-for-byte recovery, doubtful sectors and chains that break.
 */
#include "fs/dos/deleted_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "fs/dos/sector_ownership.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::FileHandle;

// Marks a sector in use by clearing its bitmap bit. Each track has four bytes; sectors 8 to 15 sit
// in the first, 0 to 7 in the second. Track 20 sector 3 clears bit 3 of the byte at kBitmapOffset
// + 81.
void markUsed(DiskBuilder& disk, SectorRef ref) {
  std::size_t at = testing::kBitmapOffset + 4 * std::size_t{ref.track} + (ref.sector >= 8 ? 0 : 1);
  disk.sector(testing::kVtocSector)[at] &= static_cast<std::uint8_t>(~(1u << (ref.sector & 7)));
}

// A disk with HELLO, then OLD NOTES written and deleted as DOS deletes.
struct DeletedDisk {
  explicit DeletedDisk(std::uint8_t type = testing::kTypeText,
                       std::vector<std::uint8_t> bytes = DiskBuilder::textContents(std::string(600, 'N')))
      : contents(std::move(bytes)) {
    // HELLO stays live, so its sectors have a live owner that OLD NOTES' sectors must not be
    // confused with.
    disk.addFile("HELLO", testing::kTypeApplesoft,
                 DiskBuilder::basicContents(std::vector<std::uint8_t>(9, 0x3A)));
    old = disk.addFile("OLD NOTES", type, contents);
    disk.deleteFile("OLD NOTES");
  }

  struct Recovered {
    FileEntry facts;
    DeletedFileRecovery recovery;
    std::vector<std::uint8_t> data;  // the file's sectors through its map, as far as it spans
  };
  // The image is rebuilt on each call, so damage written to the builder after construction is what
  // gets read.
  Recovered recover() {
    image = disk.diskImage();
    CatalogEntry entry(image->bytes() + old.entryOffset());
    SectorOwnership owners = SectorOwnership::of(*image);
    // recoverDeletedFile expects facts from describeDeletedEntry; where the chain breaks those
    // facts come back unchanged.
    Recovered result{describeDeletedEntry(entry), {}, {}};
    result.recovery = recoverDeletedFile(*image, owners, entry, *map, result.facts);
    if (!result.facts.opened) return result;
    // Whole sectors are copied, so data can run past the contents; the tests compare only its
    // leading bytes.
    for (int position = 0; position < map->count(); ++position) {
      const Sector& sector = image->sectorAt(map->at(position));
      result.data.insert(result.data.end(), sector.begin(), sector.end());
    }
    return result;
  }

  DiskBuilder disk;
  std::vector<std::uint8_t> contents;
  FileHandle old;
  std::unique_ptr<DiskImage> image;
  std::unique_ptr<TrackSectorMap> map = std::make_unique<TrackSectorMap>();
};

// A full 30-character name: its last character sits where deletion keeps the list's track, so only
// 29 are shown.
TEST(DeletedEntry, NameAsItWasWithoutTheListTrack) {
  DiskBuilder disk;
  disk.writeEntry(testing::kFirstCatalogSector, 0,
                  {.firstList = {20, 3},
                   .locked = true,
                   .type = testing::kTypeBinary,
                   .name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                   .sectorCount = 7,
                   .deleted = true});
  auto image = disk.diskImage();
  std::size_t firstEntry = testing::sectorOffset(testing::kFirstCatalogSector) + testing::kFirstEntryOffset;
  FileEntry facts = describeDeletedEntry(CatalogEntry(image->bytes() + firstEntry));
  EXPECT_EQ(facts.shownName.view(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012 ");
  // The host name drops the blank that stands in for the lost character.
  EXPECT_EQ(facts.hostName.view(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
  EXPECT_TRUE(facts.locked);
  EXPECT_EQ(facts.nativeType, testing::kTypeBinary | testing::kLockedBit);
  EXPECT_EQ(facts.sectorCount, 7);
  EXPECT_FALSE(facts.opened);
}

struct IntactCase {
  const char* name;
  std::uint8_t type;
  std::vector<std::uint8_t> contents;
  bool hasHeader;
  std::int32_t dataLength;
};

void PrintTo(const IntactCase& test, std::ostream* out) { *out << test.name; }

class DeletedIntact : public ::testing::TestWithParam<IntactCase> {};

TEST_P(DeletedIntact, GivesTheDataItHadByteForByte) {
  DeletedDisk deleted(GetParam().type, GetParam().contents);
  auto [facts, recovery, data] = deleted.recover();

  EXPECT_TRUE(recovery.listsReadable);
  EXPECT_EQ(recovery.outcome, FactsOutcome::Ready);
  EXPECT_EQ(recovery.firstList, deleted.old.listSectors[0]);
  EXPECT_EQ(recovery.dataSectors, static_cast<int>(deleted.old.dataSectors.size()));
  EXPECT_EQ(recovery.listSectors, 1);
  // Deletion freed every sector and nothing reused them, so none has an owner or an in-use bit.
  EXPECT_TRUE(recovery.doubtfulSectors.empty());
  EXPECT_EQ(facts.hasHeader, GetParam().hasHeader);
  EXPECT_EQ(facts.dataLength, GetParam().dataLength);
  // The binary case's 304 is its 300 bytes plus the 4-byte header of address and length.
  ASSERT_GE(data.size(), deleted.contents.size());
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(),
                                      data.begin() + static_cast<std::ptrdiff_t>(deleted.contents.size())),
            deleted.contents);
  // The facts still stand for the deleted entry itself.
  const std::uint8_t* entryBytes = deleted.image->bytes() + deleted.old.entryOffset();
  // The stored name still matches the entry's name field as it lies on disk.
  EXPECT_TRUE(std::equal(facts.storedName.begin(), facts.storedName.end(), entryBytes + 3));
}

INSTANTIATE_TEST_SUITE_P(
    Deleted, DeletedIntact,
    ::testing::Values(
        IntactCase{"Text", testing::kTypeText, DiskBuilder::textContents(std::string(600, 'N')), false, 600},
        IntactCase{"Binary", testing::kTypeBinary,
                   DiskBuilder::binaryContents(0x0300, std::vector<std::uint8_t>(300, 0x11)), true, 304}),
    [](const ::testing::TestParamInfo<IntactCase>& info) { return std::string(info.param.name); });

// Of the three data sectors, the second gets a live owner through NEW's rewritten list and the
// third only a cleared bitmap bit; the first stays free and is not doubtful.
TEST(DeletedReused, SectorsNowHeldOrMarkedInUseAreDoubtful) {
  DeletedDisk deleted;
  ASSERT_EQ(deleted.old.dataSectors.size(), 3u);
  SectorRef takenByNew = deleted.old.dataSectors[1];
  SectorRef markedInUse = deleted.old.dataSectors[2];
  FileHandle newer = deleted.disk.addFile("NEW", testing::kTypeText, DiskBuilder::textContents("NEW"));
  // NEW's list now names its own data sector and OLD NOTES' second, so ownership gives that sector
  // to NEW.
  deleted.disk.writeTrackSectorList(newer.listSectors[0], {}, 0, {newer.dataSectors[0], takenByNew});
  markUsed(deleted.disk, markedInUse);

  auto [facts, recovery, data] = deleted.recover();
  EXPECT_TRUE(recovery.listsReadable);
  EXPECT_EQ(recovery.dataSectors, 3);
  EXPECT_EQ(recovery.listSectors, 1);
  // In disk order: the builder hands out sectors from 15 downward.
  EXPECT_EQ(recovery.doubtfulSectors, (std::vector<SectorRef>{markedInUse, takenByNew}));
}

struct GoneCase {
  const char* name;
  std::function<void(DeletedDisk&)> damage;
};

void PrintTo(const GoneCase& test, std::ostream* out) { *out << test.name; }

class DeletedListGone : public ::testing::TestWithParam<GoneCase> {};

// Every break ends before the chain is fully followed, so nothing is counted and the facts stay
// unopened.
TEST_P(DeletedListGone, SaysSoQuietly) {
  DeletedDisk deleted;
  GetParam().damage(deleted);
  auto [facts, recovery, data] = deleted.recover();
  EXPECT_FALSE(recovery.listsReadable);
  EXPECT_EQ(recovery.outcome, FactsOutcome::Failed);
  EXPECT_EQ(recovery.dataSectors, 0);
  EXPECT_TRUE(recovery.doubtfulSectors.empty());
  EXPECT_FALSE(facts.opened);
}

INSTANTIATE_TEST_SUITE_P(
    Deleted, DeletedListGone,
    ::testing::Values(GoneCase{"TrackByteOffTheDisk",
                               [](DeletedDisk& d) {
                                 // Track 0x40 lies beyond the disk's tracks, so following the
                                 // first list fails at once.
                                 d.disk.setByte(d.old.entryOffset() + format::kEntryDeletedListTrack, 0x40);
                               }},
                      GoneCase{"TrackByteLost",
                               [](DeletedDisk& d) {
                                 // With both bytes zero the first list is track 0 sector 0, which
                                 // recoverDeletedFile returns on before reading.
                                 d.disk.setByte(d.old.entryOffset() + format::kEntryDeletedListTrack, 0);
                                 d.disk.setByte(d.old.entryOffset() + 1, 0);
                               }},
                      GoneCase{
                          "ListOverwrittenLinksOffTheDisk",
                          [](DeletedDisk& d) {
                            // The overwritten list's next link now points off the disk.
                            d.disk.writeSector(d.old.listSectors[0], std::vector<std::uint8_t>{0, 0x50, 2});
                          }},
                      GoneCase{"ListOverwrittenLoops",
                               [](DeletedDisk& d) {
                                 // The list names itself as the next list, so following the chain
                                 // loops back to its start.
                                 d.disk.writeTrackSectorList(d.old.listSectors[0], d.old.listSectors[0], 0,
                                                             {d.old.dataSectors[0]});
                               }}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brackwater
