/*
 * Checks that health findings come out as the lines the header describes. A parameterised suite
 * builds one finding per case and compares every line that wordFinding emits, so both the wording
 * and the points where lines wrap must match exactly. The other tests cover wrapping across sector
 * lists of 1 to 60 entries, the summary and free count that end wordHealthReport, and cutting a
 * path that is too long for a line after its slashes. Each helper collects the emitted lines into
 * a vector through a LineSink lambda.
 */
#include "report/finding_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace brackwater {
namespace {

// Each string_view is copied into a std::string, so the result does not depend on what buffer the
// view pointed into. The lambda is a temporary that lives until the end of the full expression,
// which covers the whole wordFinding call that holds a FunctionRef to it.
std::vector<std::string> wordedLines(const HealthFinding& finding) {
  std::vector<std::string> lines;
  wordFinding(finding, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// The same collection as wordedLines, but for the whole report: the findings, then the summary,
// then the free count.
std::vector<std::string> reportLines(const HealthReport& report) {
  std::vector<std::string> lines;
  wordHealthReport(report, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Pads with blanks up to kFileNameLength, as a listing stores names. For example, "HELLO" becomes
// five letters followed by blanks. Every expected line shows the name without that padding, so
// each case also checks the trimming.
FileName name(std::string_view shown) {
  FileName padded(shown);
  while (padded.size() < kFileNameLength) padded << ' ';
  return padded;
}

// Two distinct owners of kind File, with indices 0 and 1. The cross-linked cases need owners that
// differ from each other.
constexpr SectorOwner kFile{OwnerKind::File, 0};
constexpr SectorOwner kOtherFile{OwnerKind::File, 1};

// The finding is made when the case runs: g++ 12 sees uninitialised vectors
// in a table of findings built in place.
struct WordingCase {
  const char* name;
  // A captureless lambda converts to this plain function pointer, which is why no case captures
  // anything.
  HealthFinding (*finding)();
  // Expected output, one string per line. Continuation lines begin with two blanks, and no line
  // may exceed kFindingLineWidth.
  std::vector<std::string> lines;
};

// Makes gtest print the case's name in failure messages instead of dumping the struct's bytes.
void PrintTo(const WordingCase& test, std::ostream* out) { *out << test.name; }

class FindingWording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(FindingWording, InTheProgramsStyle) { EXPECT_EQ(wordedLines(GetParam().finding()), GetParam().lines); }

// The generator at the end uses each case's name as the test's suffix, so every name must be
// unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Findings, FindingWording,
    ::testing::Values(
        WordingCase{"UsedButMarkedFree",
                    [] {
                      // Track 17 and sector 3 show as $11/3: the track takes two hex digits, the
                      // sector as many as it needs. Two sectors make the sentence plural: "Sectors
                      // … them".
                      return HealthFinding{.kind = FindingKind::UsedButMarkedFree,
                                           .file = name("HELLO"),
                                           .fileOwner = kFile,
                                           .sectors = {{17, 3}, {17, 4}}};
                    },
                    {"Sectors $11/3 $11/4 used by HELLO are marked free in the VTOC; the next write",
                     "  may destroy them."}},
        WordingCase{"UsedButMarkedFreeByTheCatalog",
                    [] {
                      // A Catalog owner is worded as "the catalog" rather than by the name field.
                      // A single sector gives the singular "Sector … it".
                      return HealthFinding{.kind = FindingKind::UsedButMarkedFree,
                                           .file = name("catalog"),
                                           .fileOwner = {OwnerKind::Catalog},
                                           .sectors = {{17, 15}}};
                    },
                    {"Sector $11/F used by the catalog is marked free in the VTOC; the next write may",
                     "  destroy it."}},
        WordingCase{"LostSectors",
                    [] {
                      // No file or owner is set; the wording names no holder.
                      return HealthFinding{.kind = FindingKind::LostSectors, .sectors = {{20, 2}}};
                    },
                    {"Sector $14/2 is marked in use in the VTOC, but no file, list, catalog sector or",
                     "  DOS image holds it; DOS will never give it to a file."}},
        WordingCase{"LostSectorsInRuns",
                    [] {
                      // Three or more in a row make a range, across the end
                      // of a track too; two in a row stay two.
                      return HealthFinding{.kind = FindingKind::LostSectors,
                                           .sectors = {{3, 0}, {3, 1}, {3, 2}, {3, 4}, {3, 5}, {3, 0xE},
                                                       {3, 0xF}, {4, 0}, {5, 0xF}, {6, 0}}};
                    },
                    {"Sectors $03/0-$03/2 $03/4 $03/5 $03/E-$04/0 $05/F $06/0 are marked in use in",
                     "  the VTOC, but no file, list, catalog sector or DOS image holds them; DOS will",
                     "  never give them to a file."}},
        WordingCase{"LostSectorsOfThirteenSectorTracks",
                    [] {
                      // With 13 sectors a track, a track ends at $C, so $03/B $03/C $04/0 are
                      // three in a row and become one range. $05/E $05/F $06/0 are not treated as
                      // a run and stay separate.
                      return HealthFinding{.kind = FindingKind::LostSectors,
                                           .sectors = {{3, 0xB}, {3, 0xC}, {4, 0}, {5, 0xE}, {5, 0xF}, {6, 0}},
                                           .sectorsPerTrack = 13};
                    },
                    {"Sectors $03/B-$04/0 $05/E $05/F $06/0 are marked in use in the VTOC, but no",
                     "  file, list, catalog sector or DOS image holds them; DOS will never give them",
                     "  to a file."}},
        WordingCase{"CrossLinkedByThree",
                    [] {
                      // Three claimants with one extra owner give the list "the catalog, HELLO and
                      // MY OTHER FILE" instead of "both … and". The last clause speaks of "any of
                      // them".
                      return HealthFinding{.kind = FindingKind::CrossLinked,
                                           .file = name("catalog"),
                                           .otherFile = name("HELLO"),
                                           .fileOwner = {OwnerKind::Catalog},
                                           .otherFileOwner = kFile,
                                           .sectors = {{17, 14}},
                                           .moreOwners = {kOtherFile},
                                           .moreFiles = {name("MY OTHER FILE")},
                                           .claimants = 3};
                    },
                    {"Sector $11/E is claimed by the catalog, HELLO and MY OTHER FILE; a write to any",
                     "  of them changes the others."}},
        WordingCase{"CrossLinkedByMany",
                    [] {
                      // Four names are known: file, otherFile and the two moreFiles. The rest of
                      // the 2009 claimants are counted, not named: 2009 − 4 = 2005 "more". Sectors
                      // 0–2 of track $15 are three in a row, so they collapse to $15/0-$15/2.
                      return HealthFinding{.kind = FindingKind::CrossLinked,
                                           .file = name("SHARED 1"),
                                           .otherFile = name("SHARED 2"),
                                           .fileOwner = kFile,
                                           .otherFileOwner = kOtherFile,
                                           .sectors = {{21, 0}, {21, 1}, {21, 2}, {34, 15}},
                                           .moreOwners = {{OwnerKind::File, 2}, {OwnerKind::File, 3}},
                                           .moreFiles = {name("SHARED 3"), name("SHARED 4")},
                                           .claimants = 2009};
                    },
                    {"Sectors $15/0-$15/2 $22/F are claimed by SHARED 1, SHARED 2, SHARED 3, SHARED 4",
                     "  and 2005 more; a write to any of them changes the others."}},
        WordingCase{"CrossLinked",
                    [] {
                      // claimants is left unset, and the two owners give the "both … and" /
                      // "either … the other" wording.
                      return HealthFinding{.kind = FindingKind::CrossLinked,
                                           .file = name("HELLO"),
                                           .otherFile = name("MY OTHER FILE"),
                                           .fileOwner = kFile,
                                           .otherFileOwner = kOtherFile,
                                           .sectors = {{18, 15}}};
                    },
                    {"Sector $12/F is claimed by both HELLO and MY OTHER FILE; a write to either",
                     "  changes the other."}},
        WordingCase{"CrossLinkedWithDos",
                    [] {
                      return HealthFinding{.kind = FindingKind::CrossLinked,
                                           .file = name("DOS"),
                                           .otherFile = name("GAME"),
                                           .fileOwner = {OwnerKind::Dos},
                                           .otherFileOwner = kFile,
                                           .sectors = {{1, 3}, {1, 4}}};
                    },
                    {"Sectors $01/3 $01/4 are claimed by both DOS and GAME; a write to either changes",
                     "  the other."}},
        WordingCase{"FirstListOffTheDisk",
                    [] {
                      // No list is set, so the broken link is worded as coming from the catalog
                      // entry itself. Sector 16 prints as $10, two hex digits, because the value
                      // no longer fits in one.
                      return HealthFinding{
                          .kind = FindingKind::ListChainBroken,
                          .file = name("GONE"),
                          .fileOwner = kFile,
                          .fault = {FaultKind::SectorOffTheDisk, Severity::Failure, {17, 16}}};
                    },
                    {"The catalog entry of GONE names its first track/sector list at $11/10, which is",
                     "  off the disk; the file cannot be read."}},
        WordingCase{"ListLinksOffTheDisk",
                    [] {
                      // With a list set, the sentence starts from that list and its onward link.
                      // Track 160 prints as $A0. Losing a later list loses "the rest of the file"
                      // rather than the whole file.
                      return HealthFinding{
                          .kind = FindingKind::ListChainBroken,
                          .file = name("BIG"),
                          .fileOwner = kFile,
                          .list = {18, 13},
                          .fault = {FaultKind::TrackOffTheDisk, Severity::Failure, {160, 3}}};
                    },
                    {"The track/sector list at $12/D of BIG links to $A0/3, which is off the disk;",
                     "  the rest of the file cannot be read."}},
        WordingCase{"ListUnreadable",
                    [] {
                      // The last field of the fault, SectorStatus::DataChecksum, is worded in
                      // parentheses after "could not be read from the image".
                      return HealthFinding{.kind = FindingKind::ListChainBroken,
                                           .file = name("BIG"),
                                           .fileOwner = kFile,
                                           .list = {18, 13},
                                           .fault = {FaultKind::SectorUnreadable,
                                                     Severity::Failure,
                                                     {18, 12},
                                                     0,
                                                     0,
                                                     SectorStatus::DataChecksum}};
                    },
                    {"The track/sector list at $12/D of BIG links to $12/C, which could not be read",
                     "  from the image (data checksum failed); the rest of the file cannot be read."}},
        WordingCase{"ListChainLoops",
                    [] {
                      // A loop fault is worded as "links back to … already passed". Unlike a link
                      // that is off the disk or unreadable, it does not say which part of the file
                      // is lost.
                      return HealthFinding{.kind = FindingKind::ListChainBroken,
                                           .file = name("BIG"),
                                           .fileOwner = kFile,
                                           .list = {32, 0},
                                           .fault = {FaultKind::ListLoops, Severity::Failure, {18, 13}}};
                    },
                    {"The track/sector list at $20/0 of BIG links back to $12/D, which the chain",
                     "  already passed: the chain loops."}},
        WordingCase{"CatalogLinkFromTheVtoc",
                    [] {
                      // With no list set, the broken link is the VTOC's own link to the catalog.
                      // Track 40 prints as $28.
                      return HealthFinding{.kind = FindingKind::CatalogChainBroken,
                                           .fault = {FaultKind::TrackOffTheDisk, Severity::Failure, {40, 1}}};
                    },
                    {"The VTOC's link to the first catalog sector links to $28/1, which is off the",
                     "  disk; no entry can be read."}},
        WordingCase{"CatalogChainLoops",
                    [] {
                      // With a list set, the sentence starts from that catalog sector. A catalog
                      // loop adds that DOS's CATALOG would never end.
                      return HealthFinding{.kind = FindingKind::CatalogChainBroken,
                                           .list = {17, 1},
                                           .fault = {FaultKind::CatalogLoops, Severity::Failure, {17, 9}}};
                    },
                    {"Catalog sector $11/1 links back to $11/9, which the chain already passed: the",
                     "  chain loops, and DOS's CATALOG would never end."}},
        WordingCase{
            "ListOffsetWrong",
            [] {
              // Both offsets are worded in decimal. The sentence runs to three lines, so a lone
              // word like "place." can end up on a line of its own.
              return HealthFinding{.kind = FindingKind::ListOffsetWrong,
                                   .file = name("BIG"),
                                   .fileOwner = kFile,
                                   .list = {18, 14},
                                   .offsetFound = 0,
                                   .offsetExpected = 122};
            },
            {"The track/sector list at $12/E of BIG has sector offset 0; its place in the",
             "  chain gives 122, so the file's data from there would come out at the wrong", "  place."}},
        WordingCase{"EntryAfterNeverUsed",
                    [] {
                      // entryIndex counts from zero: index 2 is worded as "Entry 3". The file's
                      // name follows in parentheses.
                      return HealthFinding{.kind = FindingKind::EntryAfterNeverUsed,
                                           .file = name("GAME"),
                                           .fileOwner = kFile,
                                           .list = {17, 15},
                                           .entryIndex = 2};
                    },
                    {"Entry 3 of catalog sector $11/F (GAME) follows a never-used entry; DOS's",
                     "  CATALOG stops before it."}},
        WordingCase{
            "UnreadableSectors",
            [] {
              // The sentence fits one line, so no continuation line is emitted.
              return HealthFinding{.kind = FindingKind::UnreadableSectors, .sectors = {{3, 4}, {3, 5}}};
            },
            {"Sectors $03/4 $03/5 could not be read from the image."}}),
    [](const ::testing::TestParamInfo<WordingCase>& info) { return std::string(info.param.name); });

// Sweeps sector counts so that the wrap point falls at many different places, including within the
// name that contains blanks.
TEST(FindingText, LongSectorListsWrapBetweenWordsAndKeepNamesWhole) {
  for (int count = 1; count <= 60; ++count) {
    HealthFinding finding{.kind = FindingKind::CrossLinked,
                          .file = name("A NAME WITH BLANKS IN IT"),
                          .otherFile = name("OTHER"),
                          .fileOwner = kFile,
                          .otherFileOwner = kOtherFile};
    std::string sectors;
    for (int k = 0; k < count; ++k) {
      // Sectors are consecutive from $03/0, moving to the next track after 16. For example, k = 17
      // gives $04/1.
      SectorRef ref{static_cast<std::uint8_t>(3 + k / 16), static_cast<std::uint8_t>(k % 16)};
      finding.sectors.push_back(ref);
      // The longest text, such as " $06/B", has six characters plus the terminating NUL, which
      // fits in eight.
      char text[8];
      std::snprintf(text, sizeof text, " $%02X/%X", ref.track, ref.sector);
      sectors += text;
    }
    std::vector<std::string> lines = wordedLines(finding);
    std::string joined;
    bool nameWhole = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), kFindingLineWidth) << lines[i];
      // rfind with position 0 is a prefix test. Only continuation lines, and all of them, must
      // start with two blanks.
      EXPECT_EQ(lines[i].rfind("  ", 0) == 0, i > 0) << lines[i];
      // The name holds blanks but is placed as one word, so it must appear unbroken in some single
      // line.
      nameWhole |= lines[i].find("A NAME WITH BLANKS IN IT") != std::string::npos;
      // Dropping one of the two indent blanks leaves one blank in place of the line break. The
      // joined text must then equal the sentence on one line, which proves that wrapping neither
      // loses nor adds text.
      joined += i == 0 ? lines[i] : lines[i].substr(1);
    }
    EXPECT_TRUE(nameWhole) << count;
    EXPECT_EQ(
        joined,
        std::string(count == 1 ? "Sector" : "Sectors") + sectors + (count == 1 ? " is" : " are") +
            " claimed by both A NAME WITH BLANKS IN IT and OTHER; a write to either changes the other.");
  }
}

TEST(FindingText, SummaryAndFreeSectors) {
  HealthReport clean;
  // A report with no findings gives only "No problems found." before the free count.
  clean.freeSectors = 480;
  EXPECT_EQ(reportLines(clean), (std::vector<std::string>{"No problems found.", "480 sectors free."}));

  HealthReport damaged;
  damaged.freeSectors = 1;
  // Problems are counted per finding: four. Each kind in the summary counts its own units: 2
  // sectors from the first finding, 1 from the cross-link, and 2 entries from two separate
  // findings.
  damaged.findings = {
      {.kind = FindingKind::UsedButMarkedFree,
       .file = name("A"),
       .fileOwner = kFile,
       .sectors = {{18, 1}, {18, 2}}},
      {.kind = FindingKind::CrossLinked,
       .file = name("A"),
       .otherFile = name("B"),
       .fileOwner = kFile,
       .otherFileOwner = kOtherFile,
       .sectors = {{18, 3}}},
      {.kind = FindingKind::EntryAfterNeverUsed,
       .file = name("B"),
       .fileOwner = kOtherFile,
       .list = {17, 15}},
      {.kind = FindingKind::EntryAfterNeverUsed,
       .file = name("C"),
       .fileOwner = kOtherFile,
       .list = {17, 15}},
  };
  std::vector<std::string> lines = reportLines(damaged);
  // Guards the slice below, which would step before begin() if fewer than three lines came out.
  ASSERT_GE(lines.size(), 3u);
  // Only the last three lines are checked; the findings' own wording is covered by the suite
  // above. The summary itself wraps onto a continuation line.
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 3, lines.end()),
      (std::vector<std::string>{"4 problems found: 2 sectors used but marked free, 1 cross-linked sector,",
                                "  2 entries after a never-used entry.", "1 sector free."}));
}

}  // namespace
}  // namespace brackwater

namespace brackwater {
namespace {

// A path longer than a line goes on over lines, cut after a '/', and none
// of it is lost.
TEST(FindingText, PathsLongerThanALineAreCutAfterASlash) {
  // Eight 11-character pieces joined by seven slashes make 95 characters, more than one line
  // holds, so the path must be cut.
  const std::string path =
      "DIRECTORY.A/DIRECTORY.B/DIRECTORY.C/DIRECTORY.D/DIRECTORY.E/DIRECTORY.F/DIRECTORY.G/DIRECTORY.H";
  // The finding carries no file name; the sentence names the entry through its owner's path.
  HealthFinding finding{.kind = FindingKind::KeyBlockZero};
  finding.owners.push_back({BlockOwner::Kind::Entry, path});
  const std::vector<std::string> lines = wordedLines(finding);
  for (const std::string& line : lines) EXPECT_LE(line.size(), kFindingLineWidth) << line;
  ASSERT_EQ(lines.size(), 3u);
  // "The entry of " takes 13 characters, and five 12-character pieces bring the line to 73.
  // "DIRECTORY.F/" would make it 85, so the cut falls after the fifth slash.
  EXPECT_EQ(lines[0], "The entry of DIRECTORY.A/DIRECTORY.B/DIRECTORY.C/DIRECTORY.D/DIRECTORY.E/");
  // The indent plus the last three pieces take 37 characters, which leaves room for the sentence
  // to go on after them.
  EXPECT_EQ(lines[1], "  DIRECTORY.F/DIRECTORY.G/DIRECTORY.H names no key block; the file cannot be");
  EXPECT_EQ(lines[2], "  read.");
  // Where the pieces fit one line, they stand together.
  HealthFinding pointer{.kind = FindingKind::PointerOffVolume};
  pointer.block = 8;
  pointer.found = 0x1388;
  // A 74-character path fits one line once indented (76 characters), so it is not cut. It does not
  // fit after the 20-character "Index block $0008 of", so it moves whole to the next line.
  pointer.owners.push_back({BlockOwner::Kind::Entry, path.substr(0, 74)});
  const std::vector<std::string> shorter = wordedLines(pointer);
  ASSERT_GE(shorter.size(), 2u);
  EXPECT_EQ(shorter[0], "Index block $0008 of");
  EXPECT_EQ(shorter[1], "  " + path.substr(0, 74));
}

}  // namespace
}  // namespace brackwater
