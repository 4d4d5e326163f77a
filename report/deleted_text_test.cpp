/*
 * Checks the wording of deleted-file lines in three ways. A table of recoveries is run against one
 * fixed deleted DOS entry for OLD NOTES. The VERBOSE sentence naming doubtful sectors is checked
 * directly. A full pass over the sample disk builds sector ownership, walks the catalog and
 * recovers each deleted entry, as a run would. Each expected line takes its listing part (type
 * letter, the count 004, the name) from the entry bytes and its ending from the recovery.
 */
#include "report/deleted_text.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "fs/dos/catalog_walk.h"
#include "fs/dos/deleted_file.h"
#include "fs/dos/quiet_volume_events.h"
#include "fs/dos/sector_ownership.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;

// OLD NOTES as DOS leaves it deleted: its list was $12/D, 4 sectors in all.
std::array<std::uint8_t, format::kEntrySize> deletedEntry(std::uint8_t type) {
  // Value-initialised, so every field not set below reads as zero.
  std::array<std::uint8_t, format::kEntrySize> bytes{};
  auto name = DiskBuilder::appleName("OLD NOTES");
  std::copy(name.begin(), name.end(), bytes.begin() + format::kEntryName);
  // The first-list byte carries the deleted mark, so the list's sector (13, $D) sits beside it and
  // its track (18, $12) is kept in the deleted-list track byte.
  bytes[format::kEntryFirstList] = format::kDeletedMark;
  bytes[format::kEntryFirstList + 1] = 13;
  bytes[format::kEntryDeletedListTrack] = 18;
  bytes[format::kEntryTypeByte] = type;
  // This count becomes the "004" of every table line, whatever counts the recovery gives.
  bytes[format::kEntrySectorCount] = 4;
  return bytes;
}

// The recovery is made when the case runs: g++ 12 sees uninitialised
// vectors in a table of recoveries built in place.
struct DeletedLineCase {
  const char* name;
  std::uint8_t type;
  // A function pointer, so each recovery is built only when its case runs.
  DeletedFileRecovery (*recovery)();
  std::string line;
};

// Each case pairs an entry type with a recovery and the whole line expected.
const DeletedLineCase kDeletedLineCases[] = {
    {"Intact", testing::kTypeText,
     [] {
       // Three data sectors plus one list sector give the 4 in "its 4 sectors".
       return DeletedFileRecovery{
           .listsReadable = true, .outcome = FactsOutcome::Ready, .dataSectors = 3, .listSectors = 1};
     },
     "DELETED  T 004 OLD NOTES                     ; its 4 sectors are all still free"},
    {"PartlyReused", testing::kTypeText,
     [] {
       // Two doubtful sectors out of 3 + 1 produce "2 of its 4".
       return DeletedFileRecovery{.listsReadable = true,
                                  .outcome = FactsOutcome::Ready,
                                  .dataSectors = 3,
                                  .listSectors = 1,
                                  .doubtfulSectors = {{18, 10}, {18, 11}}};
     },
     "DELETED  T 004 OLD NOTES                     ; 2 of its 4 sectors may have been reused"},
    {"ListGone", testing::kTypeText, [] { return DeletedFileRecovery{}; },
     "DELETED  T 004 OLD NOTES                     ; its track/sector list is gone"},
    {"Empty", testing::kTypeText,
     [] {
       // Empty outcome with a list sector still reads "it held no data", because the outcome is
       // checked before the counts.
       return DeletedFileRecovery{.listsReadable = true, .outcome = FactsOutcome::Empty, .listSectors = 1};
     },
     "DELETED  T 004 OLD NOTES                     ; it held no data"},
    {"DataNotReadable", testing::kTypeBinary,
     [] {
       // Binary type gives the B letter; the Failed outcome adds its clause after the free-sector
       // phrase.
       return DeletedFileRecovery{
           .listsReadable = true, .outcome = FactsOutcome::Failed, .dataSectors = 3, .listSectors = 1};
     },
     "DELETED  B 004 OLD NOTES                     ; its 4 sectors are all still free; its data cannot be "
     "read in full"},
};

// Makes a failing case print its name rather than its bytes.
void PrintTo(const DeletedLineCase& test, std::ostream* out) { *out << test.name; }

class DeletedLineWording : public ::testing::TestWithParam<DeletedLineCase> {};

TEST_P(DeletedLineWording, MarksTheLineAndSaysWhatBecameOfTheFile) {
  auto bytes = deletedEntry(GetParam().type);
  FileEntry facts = describeDeletedEntry(CatalogEntry(bytes.data()));
  // The recovery is built here through the case's function pointer.
  EXPECT_EQ(deletedLine(facts, GetParam().recovery()).view(), GetParam().line);
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Deleted, DeletedLineWording, ::testing::ValuesIn(kDeletedLineCases),
                         [](const ::testing::TestParamInfo<DeletedLineCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(DeletedText, DoubtfulSectorsUnderVerbose) {
  auto bytes = deletedEntry(testing::kTypeText);
  FileEntry facts = describeDeletedEntry(CatalogEntry(bytes.data()));
  std::vector<std::string> lines;
  auto collect = [&](std::string_view line) { lines.emplace_back(line); };

  // Counts and a readable list but no doubtful sectors: no line at all.
  wordDoubtfulSectors(facts, {.listsReadable = true, .dataSectors = 3, .listSectors = 1}, collect);
  EXPECT_TRUE(lines.empty());

  // Only the doubtful sectors are set. Track 18 prints as $12, sectors 10 and 11 as A and B, and
  // two sectors take the plural "Sectors".
  wordDoubtfulSectors(facts, {.doubtfulSectors = {{18, 10}, {18, 11}}}, collect);
  EXPECT_EQ(lines,
            std::vector<std::string>{"Sectors of deleted OLD NOTES that may have been reused: $12/A $12/B."});
}

// The sample disk's OLD NOTES, found, recovered and worded as a run would.
TEST(DeletedText, SampleDiskOldNotes) {
  // Ownership is worked out from the whole image before the walk; each deleted entry's recovery is
  // then checked against it.
  auto image = testing::buildSampleDisk().diskImage();
  SectorOwnership owners = SectorOwnership::of(*image);
  // One map, allocated once, is handed to every recovery during the walk.
  auto map = std::make_unique<TrackSectorMap>();
  QuietVolumeEvents quiet;
  std::vector<std::string> lines;
  walkCatalog(*image, quiet, [&](const CatalogEntry& entry) {
    // Live entries are skipped. Every call returns true, whatever the entry.
    if (entry.kind() != CatalogEntry::Kind::Deleted) return true;
    FileEntry facts = describeDeletedEntry(entry);
    DeletedFileRecovery recovery = recoverDeletedFile(*image, owners, entry, *map, facts);
    lines.emplace_back(deletedLine(facts, recovery).view());
    return true;
  });
  // Only one deleted entry is expected; its count here is 2, from the sample disk's own entry and
  // recovery.
  EXPECT_EQ(lines, std::vector<std::string>{
                       "DELETED  T 002 OLD NOTES                     ; its 2 sectors are all still free"});
}

}  // namespace
}  // namespace brackwater
