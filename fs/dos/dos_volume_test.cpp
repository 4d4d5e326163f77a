#include "fs/dos/dos_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/disk_builder.h"

// The volume under both catalog rules: the program's original ones, and DOS's
// own (the walk ends at the first entry never used, dividers hold nothing and
// fail nothing, track/sector lists are placed by their order in the chain).

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;

// What the volume reported: its faults and the files whose list offsets the
// chain overruled.
class RecordedEvents final : public VolumeEvents {
 public:
  bool wantsSteps() const override { return false; }
  void loadStep(LoadStep) override {}
  void loadFailed(LoadFailure, std::int64_t, std::string_view) override {}
  void containerNote(std::string_view) override {}
  void containerLoaded(std::string_view, std::string_view, int) override {}
  void sectorOrderChosen(std::string_view, std::string_view, int, int) override {}
  void fault(const Fault& fault) override { faults.push_back(fault.kind); }
  void volumeRead(const VolumeSummary&) override {}
  void step(const VolumeStep&) override {}
  void listOffsetContradicted(std::string_view fileName) override { contradicted.emplace_back(fileName); }

  std::vector<FaultKind> faults;
  std::vector<std::string> contradicted;
};

std::unique_ptr<DiskImage> imageOf(const DiskBuilder& disk, int sectorsPerTrack) {
  auto image = std::make_unique<DiskImage>(Geometry{35, sectorsPerTrack});
  std::vector<std::uint8_t> bytes = disk.volumeBytes();
  std::memcpy(image->bytes(), bytes.data(), bytes.size());
  return image;
}

std::string trimmed(const FileName& name) {
  std::string text(name.view());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

EntryFields file(const std::string& name, SectorRef list) {
  return EntryFields{.firstList = list, .type = testing::kTypeS, .name = name, .sectorCount = 2};
}

struct RulesCase {
  const char* what;
  CatalogRules rules;
  bool deletedWanted;
  int sectorsPerTrack;
  std::vector<std::string> expected;
};

class NeverUsedEntry : public ::testing::TestWithParam<RulesCase> {};

// Entries after a never-used one: a live file, a deleted one, a file on track
// 0 (live by the original rules, never used by DOS's) and a second catalog
// sector's file. The catalog chain breaks after that sector: DOS's own walk
// never reaches the break.
TEST_P(NeverUsedEntry, EndsTheWalkOnlyAsDosReadsWithoutDeleted) {
  const RulesCase& c = GetParam();
  DiskBuilder disk(c.sectorsPerTrack);
  const SectorRef first{17, static_cast<std::uint8_t>(c.sectorsPerTrack - 1)};
  const SectorRef second{17, 5};
  EntryFields gone = file("GONE", {20, 1});
  gone.deleted = true;
  disk.writeCatalogSector(first, second,
                          {file("A", {20, 0}), std::nullopt, file("B", {20, 2}), gone, file("T0", {0, 5})});
  disk.writeCatalogSector(second, {60, 0}, {file("C", {20, 3})});
  auto image = imageOf(disk, c.sectorsPerTrack);
  RecordedEvents events;
  DosVolume volume(*image, events);
  volume.setCatalogRules(c.rules);
  volume.setDeletedWanted(c.deletedWanted);

  std::vector<std::string> seen;
  bool whole = volume.walk([&](VolumeEntry& entry) {
    switch (entry.state()) {
      case VolumeEntry::State::Live: seen.push_back(trimmed(entry.describe().shownName)); break;
      case VolumeEntry::State::Deleted: seen.push_back("x"); break;
      case VolumeEntry::State::Unused: seen.push_back("-"); break;
    }
    return true;
  });
  EXPECT_EQ(seen, c.expected) << c.what;
  const bool stops = c.rules == CatalogRules::AsDosReads && !c.deletedWanted;
  EXPECT_EQ(whole, stops) << c.what;  // the broken link is met only by a whole walk
  EXPECT_EQ(events.faults.empty(), stops) << c.what;
}

const std::vector<std::string> kEveryEntry{"A", "-", "B", "x", "T0", "-", "-", "C", "-", "-", "-", "-", "-", "-"};

INSTANTIATE_TEST_SUITE_P(
    Rules, NeverUsedEntry,
    ::testing::Values(RulesCase{"original", CatalogRules::Original, false, 16, kEveryEntry},
                      RulesCase{"original, deleted", CatalogRules::Original, true, 16, kEveryEntry},
                      RulesCase{"as DOS reads", CatalogRules::AsDosReads, false, 16, {"A"}},
                      RulesCase{"as DOS reads, deleted", CatalogRules::AsDosReads, true, 16, kEveryEntry},
                      RulesCase{"DOS 3.2, original", CatalogRules::Original, false, 13, kEveryEntry},
                      RulesCase{"DOS 3.2, as DOS reads", CatalogRules::AsDosReads, false, 13, {"A"}},
                      RulesCase{"DOS 3.2, as DOS reads, deleted", CatalogRules::AsDosReads, true, 13,
                                kEveryEntry}));

// A divider: its list off the disk, no sectors counted. An entry whose list
// lies off the disk but that counts sectors is a damaged file under both rules.
TEST(CatalogDivider, HoldsNothingAndFailsNothingOnlyAsDosReads) {
  struct Case {
    CatalogRules rules;
    int sectorsPerTrack;
    SectorRef list;
    std::uint16_t sectorCount;
    bool divider;
    FactsOutcome outcome;
    std::vector<FaultKind> faults;
  };
  const std::vector<FaultKind> trackOff{FaultKind::TrackOffTheDisk, FaultKind::ListMissing};
  const std::vector<FaultKind> sectorOff{FaultKind::SectorOffTheDisk, FaultKind::ListMissing};
  const Case cases[] = {
      {CatalogRules::Original, 16, {0x40, 0x00}, 0, false, FactsOutcome::Failed, trackOff},
      {CatalogRules::AsDosReads, 16, {0x40, 0x00}, 0, true, FactsOutcome::Empty, {}},
      {CatalogRules::AsDosReads, 16, {0x40, 0x00}, 1, false, FactsOutcome::Failed, trackOff},
      {CatalogRules::AsDosReads, 16, {0x11, 0x20}, 0, true, FactsOutcome::Empty, {}},
      // Sector 13 is on a 16-sector track, off a 13-sector one.
      {CatalogRules::Original, 13, {0x11, 0x0D}, 0, false, FactsOutcome::Failed, sectorOff},
      {CatalogRules::AsDosReads, 13, {0x11, 0x0D}, 0, true, FactsOutcome::Empty, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rules " << static_cast<int>(c.rules) << ", " << c.sectorsPerTrack
                                      << " sectors, list " << int{c.list.track} << "/" << int{c.list.sector}
                                      << ", count " << c.sectorCount);
    DiskBuilder disk(c.sectorsPerTrack);
    EntryFields divider{.firstList = c.list, .name = "-----------------", .sectorCount = c.sectorCount};
    disk.writeEntry({17, static_cast<std::uint8_t>(c.sectorsPerTrack - 1)}, 0, divider);
    auto image = imageOf(disk, c.sectorsPerTrack);
    RecordedEvents events;
    DosVolume volume(*image, events);
    volume.setCatalogRules(c.rules);
    int live = 0;
    volume.walk([&](VolumeEntry& entry) {
      if (entry.state() != VolumeEntry::State::Live) return true;
      ++live;
      FileEntry facts = entry.describe();
      EXPECT_EQ(facts.divider, c.divider);
      EXPECT_EQ(entry.open(facts), c.outcome);
      EXPECT_EQ(facts.divider, c.divider);
      if (c.divider) {
        EXPECT_TRUE(facts.holdsNoData);
        EXPECT_EQ(facts.indexSectors, 0);
      }
      return true;
    });
    EXPECT_EQ(live, 1);
    EXPECT_EQ(events.faults, c.faults);
  }
}

// A file of 123 sectors, so two lists, sector p filled with p; one list's
// sector offset then rewritten. By offset the pairs go where the offset says;
// by chain, list k's pairs go at 122k whatever it says, and the file is named
// once.
TEST(ListPlacementRules, ChainOrderWinsOnlyAsDosReads) {
  struct Case {
    CatalogRules rules;
    int sectorsPerTrack;
    int list;                 // the list whose offset is rewritten
    std::uint16_t offset;     // its new offset
    int spannedSectors;       // what the file then spans
    int lastSectorAt;         // where the file's last sector (filled with 122) is read
    bool named;               // the file is named as contradicted
  };
  const Case cases[] = {
      {CatalogRules::Original, 16, 1, 122, 123, 122, false},
      {CatalogRules::AsDosReads, 16, 1, 122, 123, 122, false},
      {CatalogRules::Original, 16, 1, 244, 245, 244, false},
      {CatalogRules::AsDosReads, 16, 1, 244, 123, 122, true},
      {CatalogRules::AsDosReads, 16, 1, 0, 123, 122, true},
      {CatalogRules::AsDosReads, 16, 0, 5, 123, 122, true},
      {CatalogRules::Original, 13, 1, 300, 301, 300, false},
      {CatalogRules::AsDosReads, 13, 1, 300, 123, 122, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rules " << static_cast<int>(c.rules) << ", " << c.sectorsPerTrack
                                      << " sectors, list " << c.list << " at " << c.offset);
    DiskBuilder disk(c.sectorsPerTrack);
    std::vector<std::uint8_t> contents(123 * kSectorSize);
    for (std::size_t at = 0; at < contents.size(); ++at) contents[at] = static_cast<std::uint8_t>(at / kSectorSize);
    testing::FileHandle handle = disk.addFile("LONG FILE", testing::kTypeS, contents);
    ASSERT_EQ(handle.listSectors.size(), 2u);
    std::size_t offsetAt = testing::sectorOffset(handle.listSectors[static_cast<std::size_t>(c.list)]) +
                           format::kListSectorOffset;
    disk.setByte(offsetAt, static_cast<std::uint8_t>(c.offset & 0xFF));
    disk.setByte(offsetAt + 1, static_cast<std::uint8_t>(c.offset >> 8));
    auto image = imageOf(disk, c.sectorsPerTrack);
    RecordedEvents events;
    DosVolume volume(*image, events);
    volume.setCatalogRules(c.rules);
    // Opened twice: each opening names the file once.
    for (int opening = 0; opening < 2; ++opening) {
      volume.walk([&](VolumeEntry& entry) {
        if (entry.state() != VolumeEntry::State::Live) return true;
        FileEntry facts = entry.describe();
        EXPECT_EQ(entry.open(facts), FactsOutcome::Ready);
        EXPECT_EQ(facts.spannedLength, c.spannedSectors * static_cast<int>(kSectorSize));
        EXPECT_EQ(facts.indexSectors, 2);
        FileReader& reader = volume.reader();
        EXPECT_EQ(reader.chunkCount(), c.spannedSectors);
        for (int p = 0; p < 122; ++p) EXPECT_EQ(reader.chunk(p)[0], p) << "sector " << p;
        EXPECT_FALSE(reader.isHole(c.lastSectorAt));
        EXPECT_EQ(reader.chunk(c.lastSectorAt)[255], 122);
        return true;
      });
    }
    std::vector<std::string> expected;
    if (c.named) expected = {"LONG FILE", "LONG FILE"};
    EXPECT_EQ(events.contradicted, expected);
    EXPECT_TRUE(events.faults.empty());
  }
}

}  // namespace
}  // namespace brackwater
