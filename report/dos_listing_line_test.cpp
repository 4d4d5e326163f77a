/*
 * Checks the DOS catalog listing line against disks built one file at a time. compose writes an
 * entry, a track/sector list and a first data sector holding two little-endian words. It builds
 * the track/sector map, reads the header through it and composes the line: the whole line when the
 * header read works, only the head when it fails. The cases cover the lock bit, each type bit's
 * letter, sector counts from 0 to 65535, the 66-character longest line, the general path for long
 * type letters, and first data sectors that cannot be read.
 */
#include "report/dos_listing_line.h"

#include <gtest/gtest.h>

#include "fs/dos/file_facts.h"
#include "fs/dos/track_sector_map.h"
#include "tests/printed_events.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;
using testing::kFirstCatalogSector;
using testing::kFirstEntryOffset;

// The list and the data sector share track $12, at sectors $F and $E.
constexpr SectorRef kList{18, 15};
constexpr SectorRef kData{18, 14};

// What one compose call yields: whether the header read worked, the line, the printed messages and
// the words read.
struct Composed {
  bool succeeded = false;
  std::string line;
  std::string output;
  HeaderWords words;
};

// Writes one catalog entry whose file has `firstData` at position 0, that
// sector starting with the two words, and composes the entry's listing line.
Composed compose(std::uint8_t typeByte, std::uint16_t sectorCount, const std::string& name, std::uint16_t firstWord,
                 std::uint16_t secondWord, SectorRef firstData = kData) {
  DiskBuilder disk;
  // The type byte's high bit becomes the lock flag and its low seven bits the type, so 0x84 is a
  // locked binary file.
  disk.writeEntry(kFirstCatalogSector, 0,
                  EntryFields{.firstList = kList,
                              .locked = (typeByte & 0x80) != 0,
                              .type = static_cast<std::uint8_t>(typeByte & 0x7F),
                              .name = name,
                              .sectorCount = sectorCount});
  // The list's first pair is the sector under test and its second is always kData, so a bad
  // firstData affects only the header read.
  disk.writeTrackSectorList(kList, {}, 0, {firstData, kData});
  // Each word is written low byte first, followed by one more byte.
  const std::vector<std::uint8_t> header{static_cast<std::uint8_t>(firstWord & 0xFF),
                                         static_cast<std::uint8_t>(firstWord >> 8),
                                         static_cast<std::uint8_t>(secondWord & 0xFF),
                                         static_cast<std::uint8_t>(secondWord >> 8), 0x60};
  disk.writeSector(kData, header);
  auto image = disk.diskImage();

  testing::PrintedEvents events;
  auto map = std::make_unique<TrackSectorMap>();
  // The map must exist before readFileHeader, which finds the first data sector through it.
  EXPECT_TRUE(buildTrackSectorMap(*map, *image, events.renderer, kList));
  CatalogEntry entry(image->sectorAt(kFirstCatalogSector).data() + kFirstEntryOffset);
  Composed result;
  FileEntry facts = describeEntry(entry);
  // The renderer is told the entry has started before the header read, which may print messages.
  events.renderer.entryStarted(facts);
  result.succeeded = readFileHeader(*image, events.renderer, *map, facts);
  result.words = facts.header;
  // A failed read gives only the head, with no suffixes.
  result.line = result.succeeded ? listingLineOf(facts).view() : listingHead(facts).view();
  result.output = events.text();
  return result;
}

// Pads the name to 30 characters with blanks, the width it takes in the expected lines.
std::string paddedName(std::string name) {
  name.resize(30, ' ');
  return name;
}

struct LineCase {
  const char* what;
  std::uint8_t typeByte;
  std::uint16_t sectorCount;
  std::string name;
  std::uint16_t firstWord;
  std::uint16_t secondWord;
  std::string expected;  // "<name>" stands for the 30-character name
};

void PrintTo(const LineCase& test, std::ostream* out) { *out << test.what; }

class ListingLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListingLineTest, ComposesTheLine) {
  const LineCase& test = GetParam();
  Composed result = compose(test.typeByte, test.sectorCount, test.name, test.firstWord, test.secondWord);
  std::string expected = test.expected;
  // Only the first "<name>" is replaced, which is the only one each expectation holds.
  expected.replace(expected.find("<name>"), 6, paddedName(test.name));
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.line, expected);
  // A successful read prints nothing.
  EXPECT_EQ(result.output, "");
}

// 0x06 sets both the binary and Applesoft bits: binary's A$ and L$ come from both words, then
// BASIC's L$ repeats the first word. Applesoft alone shows only the first word, 0x00A7 as A7. The
// bits 0x10, 0x20 and 0x40 show as s, a and L, and 0xC0's lock bit adds no letter.
INSTANTIATE_TEST_SUITE_P(
    TypesAndCounts, ListingLineTest,
    ::testing::Values(
        LineCase{"Text", 0x00, 2, "LETTER", 0x1234, 0x5678, " T 002 <name>"},
        LineCase{"LockedText", 0x80, 2, "LETTER", 0x1234, 0x5678, "*T 002 <name>"},
        LineCase{"LockedBinary", 0x84, 3, "CHIME", 0x0300, 0x0009, "*B 003 <name>,A$300,L$9"},
        LineCase{"BinaryWithZeroHeader", 0x04, 3, "ZERO", 0, 0, " B 003 <name>,A$0,L$0"},
        LineCase{"Applesoft", 0x02, 4, "HELLO", 0x00A7, 0xBEEF, " A 004 <name>,L$A7"},
        LineCase{"IntegerBasic", 0x01, 4, "COUNTER", 0x1F, 0, " I 004 <name>,L$1F"},
        LineCase{"BinaryAndApplesoftShowBothSuffixes", 0x06, 1, "BOTH", 0x2000, 0x1234,
                 " BA 001 <name>,A$2000,L$1234,L$2000"},
        LineCase{"AllSevenBitsLongestLine", 0x7F, 65535, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0xFFFF, 0xABCD,
                 " LasRBAI 65535 <name>,A$FFFF,L$ABCD,L$FFFF"},
        LineCase{"RelocatableBit", 0x08, 5, "R", 0x1234, 0x5678, " R 005 <name>"},
        LineCase{"SBit", 0x10, 5, "S", 0x1234, 0x5678, " s 005 <name>"},
        LineCase{"ABit", 0x20, 5, "A", 0x1234, 0x5678, " a 005 <name>"},
        LineCase{"BBit", 0x40, 5, "B", 0x1234, 0x5678, " L 005 <name>"},
        LineCase{"LockBitDoesNotCountAsType", 0xC0, 5, "B", 0x1234, 0x5678, "*L 005 <name>"},
        LineCase{"SectorCountZero", 0x00, 0, "NOTHING", 0, 0, " T 000 <name>"},
        LineCase{"SectorCountFourDigits", 0x00, 1000, "BIG", 0, 0, " T 1000 <name>"},
        LineCase{"NameWithInnerAndTrailingBlanks", 0x00, 12, " MY  FILE ", 0, 0, " T 012 <name>"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.what); });

// Lock 1, seven letters, blank, five digits, blank, 30-character name, then 21 characters of
// suffixes: 66 in all.
TEST(ListingLine, LongestLineHasSixtySixCharacters) {
  Composed result = compose(0x7F, 65535, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0xFFFF, 0xFFFF);
  EXPECT_EQ(result.line.size(), 66u);
  EXPECT_TRUE(result.line.ends_with(",A$FFFF,L$FFFF,L$FFFF"));
}

// The line the listing prints comes from writeListingLine; it must be the
// same line, cut at the same place, for any entry a file system hands over.
TEST(ListingLine, WrittenLineIsTheComposedLine) {
  struct Case {
    const char* what;
    std::string_view typeLetters;
    std::string name;
    std::uint16_t sectorCount;
    bool binary;
    bool basic;
    std::string expected;
  };
  // The facts are filled in by hand with header words $2000 and $1F. Ten type letters exceed the
  // eight of the direct path, so that case uses the general path. In the last case, 25 letters
  // plus count and name already take 63 characters, so the line stops at ",A$", the 66th.
  const Case cases[] = {
      {"ShortName", "B", "HI", 7, true, false, " B 007 HI,A$2000,L$1F"},
      {"NoHeaderKind", "T", "NOTES", 12345, false, false, " T 12345 NOTES"},
      {"ManyLettersTakeTheGeneralPath", "ABCDEFGHIJ", "X", 3, false, true, " ABCDEFGHIJ 003 X,L$2000"},
      {"TooLongForTheLineIsCut", "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 65535, true, true,
       " ABCDEFGHIJKLMNOPQRSTUVWXY 65535 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123,A$"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    FileEntry facts;
    facts.typeLetters = test.typeLetters;
    facts.shownName = FileName(test.name);
    facts.sectorCount = test.sectorCount;
    facts.kind.binary = test.binary;
    facts.kind.basic = test.basic;
    facts.hasHeader = true;
    facts.header = {0x2000, 0x1F};
    EXPECT_EQ(listingLineOf(facts).view(), test.expected);
    // A scratch buffer of kListingLineScratch characters, the room writeListingLine requires.
    char written[kListingLineScratch];
    std::size_t length = writeListingLine(facts, written);
    EXPECT_EQ(std::string_view(written, length), test.expected);
  }
}

TEST(ListingLine, HandsBackTheWordsItRead) {
  struct Case {
    std::uint8_t typeByte;
    std::uint16_t first;
    std::uint16_t second;
  };
  // The second word is compared only for types with the binary bit (0x04, 0x06); for Applesoft
  // alone only the first word is checked.
  const Case cases[] = {{0x04, 0x0803, 0x1000}, {0x06, 0x0803, 0x1000}, {0x02, 0x0803, 0x1000}};
  for (const Case& test : cases) {
    SCOPED_TRACE(int{test.typeByte});
    Composed result = compose(test.typeByte, 1, "F", test.first, test.second);
    EXPECT_EQ(result.words.first, test.first);
    if (test.typeByte & 0x04) {
      EXPECT_EQ(result.words.second, test.second);
    }
  }
}

TEST(ListingLine, FirstDataSectorThatCannotBeRead) {
  // The message expected whenever the list's first pair is the empty 0/0 pair.
  const std::string kNoFirstData = "FILE has no first data sector; the first pair of its track/sector list is empty.\n";
  struct Case {
    std::uint8_t typeByte;
    SectorRef firstData;
    bool succeeds;
    std::string output;
  };
  // Track 35 ($23) and 0x40 are past the disk's tracks, and sector 16 ($10) past its sectors. Each
  // binary or BASIC type fails with the matching message, while types with neither bit succeed
  // silently, whatever their first pair holds.
  const Case cases[] = {
      {0x04, {35, 0}, false, "Bad track requested for track $23, sector $0.\n"},
      {0x84, {18, 16}, false, "Bad sector requested for track $12, sector $10.\n"},
      {0x02, {0x40, 3}, false, "Bad track requested for track $40, sector $3.\n"},
      // A hole where the header should be: the file cannot say how long it is.
      {0x01, {0, 0}, false, kNoFirstData},
      {0x04, {0, 0}, false, kNoFirstData},
      {0x06, {0, 0}, false, kNoFirstData},
      // Types without a binary or BASIC bit never look at the first data sector.
      {0x00, {35, 0}, true, ""},
      {0x00, {0, 0}, true, ""},
      {0x08, {35, 0}, true, ""},
      {0x78, {0, 0}, true, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int{test.typeByte} << ", first data "
                                      << int{test.firstData.track} << "/" << int{test.firstData.sector});
    // The words $0300 and $0010 are never compared here; only success and output matter.
    Composed result = compose(test.typeByte, 2, "FILE", 0x0300, 0x0010, test.firstData);
    EXPECT_EQ(result.succeeded, test.succeeds);
    EXPECT_EQ(result.output, test.output);
  }
}

}  // namespace
}  // namespace brackwater
