/*
 * Checks how a catalog entry's 30 name bytes become the listing name and the host name, through
 * catalogName with fixedName and through the combined catalogNames. It also checks that the first
 * list link alone decides an entry's kind. Each case writes one entry into the first catalog
 * sector of a built disk and reads it back in place.
 */
#include "fs/dos/catalog_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;
using testing::kFirstCatalogSector;
using testing::kFirstEntryOffset;
using testing::kNameLength;

// A disk whose first catalog entry holds the given list link and name bytes.
DiskBuilder diskWithEntry(SectorRef firstList, const std::array<std::uint8_t, kNameLength>& name) {
  DiskBuilder disk;
  disk.writeEntry(kFirstCatalogSector, 0, EntryFields{.firstList = firstList, .rawName = name});
  return disk;
}

CatalogEntry firstEntry(DiskBuilder& disk) {
  // The entry points into the builder's sector bytes, so the builder must outlive it; each caller
  // keeps the disk in a local for that reason.
  return CatalogEntry(disk.sector(kFirstCatalogSector).data() + kFirstEntryOffset);
}

std::string paddedTo30(std::string text) {
  // The listing name always has 30 characters, so expected names are written short and padded with
  // blanks here.
  text.resize(kNameLength, ' ');
  return text;
}

// The plain text is stored first, then rawBytes overwrite single positions. This lets a case place
// bytes with bit 7 clear, or control codes, anywhere in the field.
struct NameCase {
  const char* what;
  std::string plain;  // stored with bit 7 set and padded with 0xA0
  std::vector<std::pair<int, std::uint8_t>> rawBytes;  // then these bytes exactly
  std::string catalogName;  // before padding to 30 characters
  std::string fixedName;
};

// Lets gtest print a failing case by its label rather than its bytes.
void PrintTo(const NameCase& test, std::ostream* out) { *out << test.what; }

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, CatalogAndFixedNames) {
  const NameCase& test = GetParam();
  auto name = DiskBuilder::appleName(test.plain);
  for (auto [index, byte] : test.rawBytes) name[static_cast<std::size_t>(index)] = byte;
  // A nonzero list link makes the entry live.
  DiskBuilder disk = diskWithEntry({18, 15}, name);

  FileName shown = catalogName(firstEntry(disk));
  EXPECT_EQ(shown.view(), paddedTo30(test.catalogName));
  EXPECT_EQ(fixedName(shown).view(), test.fixedName);
  // The combined call must give the same two names as the separate calls.
  FileName bothShown, bothFixed;
  catalogNames(firstEntry(disk), bothShown, bothFixed);
  EXPECT_EQ(bothShown.view(), shown.view());
  EXPECT_EQ(bothFixed.view(), test.fixedName);
}

// The name is read in words at 0, 8, 16 and 22, so bytes 7, 8, 15, 16, 21, 22, 23 and 29 sit at
// word borders, with 22 and 23 inside the overlap. A control byte such as 0x8D becomes '_' in both
// names. ':' stays in the listing name and becomes '_' only in the host name, as "A_:C" and "A__C"
// show.
INSTANTIATE_TEST_SUITE_P(
    NameBytes, NameTest,
    ::testing::Values(
        NameCase{"ReturnIsUnderscoreInBoth", "AB", {{1, 0x8D}}, "A_", "A_"},
        NameCase{"ColonStaysInCatalogName", "A:B", {}, "A:B", "A_B"},
        NameCase{"ColonWithBit7ClearAlike", "AB", {{1, 0x3A}}, "A:", "A_"},
        NameCase{"Bit7ClearLikeSet", "", {{0, 'H'}, {1, 0xC9}, {2, 0x0D}, {3, ' '}, {4, 'X'}}, "HI_ X",
                 "HI_ X"},
        NameCase{"EveryControlCodeIsUnderscore", "", {{0, 0x00}, {1, 0x9F}, {2, 0x1F}, {3, 0x80}}, "____", "____"},
        NameCase{"FFIsCode127InBoth", "A", {{1, 0xFF}}, "A\x7F", "A\x7F"},
        NameCase{"SlashAndBackslashOnlyInFixedName", "A/B\\C", {}, "A/B\\C", "A_B_C"},
        NameCase{"AllBlanksGiveEmptyFixedName", "", {}, "", ""},
        NameCase{"BlanksWithBit7ClearAreCutToo", "AB", {{2, ' '}, {29, ' '}}, "AB", "AB"},
        NameCase{"InnerBlanksKeptTrailingCut", " MY  FILE", {}, " MY  FILE", " MY  FILE"},
        NameCase{"ControlCharacterAtTheEndIsNotCut", "NAME", {{29, 0x80}}, "NAME                         _",
                 "NAME                         _"},
        // The name is looked at eight characters at a time, the last eight
        // overlapping the eight before: changes at the edges of each.
        NameCase{"SpecialsAtEveryWordEdge", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                 {{7, ':'}, {8, '/'}, {15, '\\'}, {16, ':'}, {21, '/'}, {22, ':'}, {23, '\\'}, {29, '/'}},
                 "ABCDEFG:/JKLMNO\\:RSTU/:\\YZ012/", "ABCDEFG__JKLMNO__RSTU___YZ012_"},
        NameCase{"ControlsAtEveryWordEdge", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                 {{7, 0x81}, {8, 0x01}, {21, 0x9B}, {22, 0x00}, {29, 0x8A}},
                 "ABCDEFG__JKLMNOPQRSTU__XYZ012_", "ABCDEFG__JKLMNOPQRSTU__XYZ012_"},
        NameCase{"SpecialNextToAControlCharacter", "AB:C", {{1, 0x80}}, "A_:C", "A__C"},
        NameCase{"NameEndsInTheOverlap", "ABCDEFGHIJKLMNOPQRSTUVW", {}, "ABCDEFGHIJKLMNOPQRSTUVW",
                 "ABCDEFGHIJKLMNOPQRSTUVW"},
        NameCase{"NameEndsInTheThirdWord", "ABCDEFGHIJKLMNOPQRS", {}, "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        NameCase{"FullThirtyCharacters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", {}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

TEST(FixedName, NameShorterThanTheField) {
  EXPECT_EQ(fixedName(FileName(std::string_view("A:B/C\\  "))).view(), "A_B_C_");
  EXPECT_EQ(fixedName(FileName(std::string_view("   "))).view(), "");
  EXPECT_EQ(fixedName(FileName()).view(), "");
}

struct KindCase {
  SectorRef firstList;
  CatalogEntry::Kind kind;
};

// A track byte of 0xFF means deleted, whatever the sector. (0, 0) means unused. A track of 0 with
// a nonzero sector, such as (0, 5), is still live.
TEST(CatalogEntryKind, DecidedByTheListLinkAlone) {
  const KindCase cases[] = {
      {{0xFF, 0x00}, CatalogEntry::Kind::Deleted}, {{0xFF, 0x05}, CatalogEntry::Kind::Deleted},
      {{0xFF, 0xFF}, CatalogEntry::Kind::Deleted}, {{0x00, 0x00}, CatalogEntry::Kind::Unused},
      {{0x00, 0x05}, CatalogEntry::Kind::Live},    {{0x12, 0x00}, CatalogEntry::Kind::Live},
      {{0xFE, 0x0F}, CatalogEntry::Kind::Live},
  };
  for (const KindCase& test : cases) {
    // The bytes are widened to int so the trace shows numbers rather than characters.
    SCOPED_TRACE(::testing::Message() << int{test.firstList.track} << "/" << int{test.firstList.sector});
    DiskBuilder disk = diskWithEntry(test.firstList, DiskBuilder::appleName("FILE"));
    CatalogEntry entry = firstEntry(disk);
    EXPECT_EQ(entry.kind(), test.kind);
    // The link is compared only for live entries, the only kind that promises one.
    if (test.kind == CatalogEntry::Kind::Live) {
      EXPECT_EQ(entry.firstList(), test.firstList);
    }
  }
}

}  // namespace
}  // namespace brackwater
