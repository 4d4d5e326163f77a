// The length rules: how many bytes each kind of file gives, and what KEEPTAIL
// and DROPHEADER make of that.

#include "extract/write_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fs/dos/file_facts.h"
#include "tests/disk_builder.h"
#include "tests/printed_events.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using Bytes = std::vector<std::uint8_t>;
using Sectors = std::map<int, Bytes>;

Bytes filled(std::uint8_t value) { return Bytes(kSectorSize, value); }

// A sector of text characters with the end-of-text zero at byte `at`.
Bytes zeroAt(std::size_t at, std::uint8_t fill = 0xC1) {
  Bytes bytes = filled(fill);
  bytes[at] = 0x00;
  return bytes;
}

// A first sector that starts with two header words and goes on with 0xEE.
Bytes headerSector(std::uint16_t first, std::uint16_t second) {
  Bytes bytes = filled(0xEE);
  bytes[0] = static_cast<std::uint8_t>(first & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(first >> 8);
  bytes[2] = static_cast<std::uint8_t>(second & 0xFF);
  bytes[3] = static_cast<std::uint8_t>(second >> 8);
  return bytes;
}

// Builds the map of the file whose first list is `firstList`, reads its
// header words as the listing line does, and computes its plan.
class WritePlanTest : public ::testing::Test {
 protected:
  bool computePlan(std::uint8_t type, SectorRef firstList, const OutputSettings& settings, WritePlan& plan) {
    image_ = disk.diskImage();
    // The entry as the catalog would hold it: the first list, the type, "FILE".
    std::array<std::uint8_t, 35> entry{};
    entry[0] = firstList.track;
    entry[1] = firstList.sector;
    entry[2] = type;
    for (std::size_t i = 0; i < 30; ++i) entry[3 + i] = i < 4 ? static_cast<std::uint8_t>("FILE"[i] | 0x80) : 0xA0;
    facts = describeEntry(CatalogEntry(entry.data()));
    events.renderer.entryStarted(facts);
    if (readFileFacts(*image_, events.renderer, *map_, CatalogEntry(entry.data()), facts) != FactsOutcome::Ready) return false;
    plan = planCopy(facts, settings);
    return true;
  }

  DiskBuilder disk;
  FileEntry facts;  // of the file last planned
  testing::PrintedEvents events;

 private:
  std::unique_ptr<DiskImage> image_;
  std::unique_ptr<TrackSectorMap> map_ = std::make_unique<TrackSectorMap>();
};

// A file of `count` sectors whose first sector starts with the two header
// words; the words are stored as given, whatever the file's type.
Sectors headed(std::uint16_t first, std::uint16_t second, int count = 1) {
  Sectors sectors{{0, headerSector(first, second)}};
  for (int position = 1; position < count; ++position) sectors[position] = filled(0x11);
  return sectors;
}

// A file of `count` whole sectors of 0xC1, none of them zero.
Sectors whole(int count) {
  Sectors sectors;
  for (int position = 0; position < count; ++position) sectors[position] = filled(0xC1);
  return sectors;
}

enum Switches { kNeither = 0, kKeepTail = 1, kDropHeader = 2, kBoth = 3 };

struct PlanCase {
  const char* label;
  std::uint8_t type;
  Sectors sectors;
  Switches switches;
  std::int32_t writeLength;
  bool skipHeader;
};

TEST_F(WritePlanTest, LengthByTypeAndSwitches) {
  const Bytes text = filled(0xC1);
  const PlanCase cases[] = {
      // Types without a length of their own keep whole sectors.
      {"type 0x08", 0x08, whole(2), kNeither, 512, false},
      {"type 0x10", 0x10, whole(1), kNeither, 256, false},
      {"type 0x20 under DROPHEADER", 0x20, whole(2), kDropHeader, 512, false},
      {"locked type 0x40 of zero bytes", 0xC0, {{0, filled(0)}, {1, filled(0)}}, kNeither, 512, false},
      // Binary: the length word at bytes 2-3 plus the 4 header bytes.
      {"binary of length 0", 0x04, headed(0x300, 0), kNeither, 4, false},
      {"binary of length 0x100", 0x04, headed(0x300, 0x100, 2), kNeither, 260, false},
      {"binary of length 0x100 under DROPHEADER", 0x04, headed(0x300, 0x100, 2), kDropHeader, 256, true},
      {"locked binary under DROPHEADER", 0x84, headed(0x300, 0x10), kDropHeader, 16, true},
      {"binary promising more than its map", 0x04, headed(0x2000, 0x2000, 2), kNeither, 8196, false},
      {"binary under KEEPTAIL", 0x04, headed(0x300, 0x100, 3), kKeepTail, 768, false},
      {"binary under KEEPTAIL and DROPHEADER", 0x04, headed(0x300, 0x100, 3), kBoth, 764, true},
      // BASIC: the length word at bytes 0-1 plus its 2 bytes; DROPHEADER leaves it alone.
      {"Applesoft of length 0x100", 0x02, headed(0x100, 0xFFFF, 2), kNeither, 258, false},
      {"Applesoft under DROPHEADER", 0x02, headed(0x100, 0xFFFF, 2), kDropHeader, 258, false},
      {"Integer BASIC of length 0x30", 0x01, headed(0x30, 0), kNeither, 0x32, false},
      {"binary and BASIC take the BASIC length", 0x06, headed(0x50, 0x300), kNeither, 0x52, false},
      {"binary and BASIC under DROPHEADER", 0x06, headed(0x50, 0x300), kDropHeader, 0x4E, true},
      // Text: up to the first zero byte, or to the first hole.
      {"text ending in its first sector", 0x00, {{0, zeroAt(10)}}, kNeither, 10, false},
      {"text whose first byte is zero", 0x00, {{0, zeroAt(0)}, {1, text}}, kNeither, 0, false},
      {"empty text under KEEPTAIL", 0x00, {{0, zeroAt(0)}, {1, text}}, kKeepTail, 512, false},
      {"text ending at the last byte of a sector", 0x00, {{0, zeroAt(255)}, {1, text}}, kNeither, 255, false},
      {"text ending in its third sector", 0x00, {{0, text}, {1, text}, {2, zeroAt(7)}}, kNeither, 519, false},
      {"text ending at a hole", 0x00, {{0, text}, {2, text}}, kNeither, 256, false},
      {"text with a hole under KEEPTAIL", 0x00, {{0, text}, {2, text}}, kKeepTail, 768, false},
      {"text without a zero byte", 0x00, whole(3), kNeither, 768, false},
      {"0x80 does not end text", 0x00, {{0, filled(0x80)}, {1, zeroAt(5, 0x80)}}, kNeither, 261, false},
      {"locked text", 0x80, {{0, zeroAt(20)}}, kNeither, 20, false},
      {"text under DROPHEADER keeps its head", 0x00, {{0, zeroAt(20)}}, kDropHeader, 20, false},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.label);
    disk = DiskBuilder();
    testing::FileHandle file = disk.addSparseFile("FILE", c.type & 0x7F, c.sectors, (c.type & 0x80) != 0);
    OutputSettings settings;
    settings.keepTail = (c.switches & kKeepTail) != 0;
    settings.dropHeader = (c.switches & kDropHeader) != 0;
    WritePlan plan;
    ASSERT_TRUE(computePlan(c.type, file.listSectors.front(), settings, plan));
    EXPECT_EQ(plan.writeLength, c.writeLength);
    EXPECT_EQ(plan.skipBytes, c.skipHeader ? 4 : 0);
    EXPECT_EQ(plan.outputName.view(), "FILE");
  }
  EXPECT_EQ(events.text(), "");
}

struct TypeCase {
  const char* label;
  std::uint8_t type;
  Sectors sectors;
  Switches switches;
  const char* tag;
  std::int32_t writeLength;
  std::int32_t skipBytes;
};

// KEEPTYPES: each DOS type by the usual mapping to ProDOS types, a binary
// file's load address as its aux type, and the file written as that type
// holds it, without the header DOS puts first.
TEST_F(WritePlanTest, KeepTypesNamesEachTypeAndWritesTheFileAsItHoldsIt) {
  const TypeCase cases[] = {
      {"text", 0x00, {{0, zeroAt(10)}}, kNeither, "#040000", 10, 0},
      {"locked text", 0x80, {{0, zeroAt(10)}}, kNeither, "#040000", 10, 0},
      {"Integer BASIC", 0x01, headed(0x30, 0), kNeither, "#fa0000", 0x30, 2},
      {"Applesoft", 0x02, headed(0x100, 0xFFFF, 2), kNeither, "#fc0000", 0x100, 2},
      {"binary", 0x04, headed(0x2000, 0x100, 2), kNeither, "#062000", 0x100, 4},
      {"binary, address in lower case", 0x84, headed(0xABCD, 0x10), kNeither, "#06abcd", 0x10, 4},
      {"binary of length 0", 0x04, headed(0x300, 0), kKeepTail, "#060300", 252, 4},
      {"binary, header dropped once", 0x04, headed(0x300, 0x100, 2), kDropHeader, "#060300", 0x100, 4},
      {"binary under KEEPTAIL", 0x04, headed(0x300, 0x100, 3), kBoth, "#060300", 764, 4},
      {"S", 0x08, whole(1), kNeither, "#f20000", 256, 0},
      {"R", 0x10, whole(2), kNeither, "#fe0000", 512, 0},
      {"a", 0x20, whole(1), kNeither, "#f30000", 256, 0},
      {"b", 0x40, whole(1), kNeither, "#f40000", 256, 0},
      // Several type bits: the lowest decides; a BASIC bit makes the first
      // word a length, not an address.
      {"binary and Applesoft", 0x06, headed(0x50, 0x300), kNeither, "#fc0000", 0x50, 2},
      {"binary and Applesoft under DROPHEADER", 0x06, headed(0x50, 0x300), kDropHeader, "#fc0000", 0x50, 2},
      {"S and R", 0x18, whole(1), kNeither, "#f20000", 256, 0},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.label);
    disk = DiskBuilder();
    testing::FileHandle file = disk.addSparseFile("FILE", c.type & 0x7F, c.sectors, (c.type & 0x80) != 0);
    OutputSettings settings;
    settings.keepTypes = true;
    settings.keepTail = (c.switches & kKeepTail) != 0;
    settings.dropHeader = (c.switches & kDropHeader) != 0;
    settings.namePrefix = "out/";
    WritePlan plan;
    ASSERT_TRUE(computePlan(c.type, file.listSectors.front(), settings, plan));
    EXPECT_EQ(plan.writeLength, c.writeLength);
    EXPECT_EQ(plan.skipBytes, c.skipBytes);
    appendTypeTag(facts, plan);
    EXPECT_EQ(plan.outputName.view(), std::string("out/FILE") + c.tag);
    EXPECT_EQ(plan.extensionLength, 7);
  }
  EXPECT_EQ(events.text(), "");
}

TEST(TypeTag, IsLowerCaseHexadecimalWithAnROnAResourceFork) {
  EXPECT_EQ(typeTag(0x00, 0x0000, false).view(), "#000000");
  EXPECT_EQ(typeTag(0x06, 0x2000, false).view(), "#062000");
  EXPECT_EQ(typeTag(0xB3, 0xDB07, true).view(), "#b3db07r");
  EXPECT_EQ(typeTag(0xFF, 0xFFFF, true).view(), "#ffffffr");
  EXPECT_EQ(typeTag(0x0F, 0x00A0, false).view(), "#0f00a0");
}

// The longest output name keeps its whole tag: nothing of it is cut.
TEST(TypeTag, FitsAfterTheLongestName) {
  FileEntry facts;
  facts.fileType = 0x06;
  facts.auxType = 0x2000;
  WritePlan plan;
  plan.outputName << std::string(255, 'p') << std::string(30, 'N') << ":deleted" << ".HIRES" << "~9999999";
  appendTypeTag(facts, plan);
  EXPECT_TRUE(plan.outputName.view().ends_with("~9999999#062000"));
  EXPECT_EQ(plan.outputName.size(), 255u + 30 + 8 + 6 + 8 + 7);
}

// A text file whose list names a sector off the disk: the scan reads only
// as far as the end of the text.
TEST_F(WritePlanTest, TextScanReadsOnlyUpToTheEndOfTheText) {
  const SectorRef list{20, 15};
  const SectorRef text{20, 14};
  const SectorRef offTheDisk{40, 0};
  disk.writeSector(text, zeroAt(3));

  disk.writeTrackSectorList(list, {}, 0, {text, offTheDisk});
  WritePlan plan;
  ASSERT_TRUE(computePlan(0x00, list, OutputSettings{}, plan));
  EXPECT_EQ(plan.writeLength, 3);
  EXPECT_EQ(events.text(), "");

  disk.writeTrackSectorList(list, {}, 0, {offTheDisk, text});
  EXPECT_FALSE(computePlan(0x00, list, OutputSettings{}, plan));
  EXPECT_EQ(events.text(), "Bad track requested for track $28, sector $0.\n");

  events.console.clear();
  disk.writeTrackSectorList(list, {}, 0, {{20, 16}, text});
  EXPECT_FALSE(computePlan(0x00, list, OutputSettings{}, plan));
  EXPECT_EQ(events.text(), "Bad sector requested for track $14, sector $10.\n");
}

}  // namespace
}  // namespace brackwater
