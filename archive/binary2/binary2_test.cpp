// Binary II archives written by the tests' builder from named fields and
// read back: every header field, directories, phantoms, squeezed entries,
// padding; then the damage table and the one-file rule.

#include "archive/binary2/binary2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/binary2_builder.h"
#include "tests/squeeze_builder.h"

namespace brackwater::binary2 {
namespace {

using testing::Binary2File;
using testing::buildBinary2;

// The text's bytes as they stand, with no terminator, for comparing with entry data.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  // Byte i is the low 8 bits of i * seed + i / 7: with seed 3, byte 8 is 24 + 1 = 25. Another seed
  // gives other contents, so data handed to the wrong entry would show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * seed + i / 7);
  return bytes;
}

// Entry paths in archive order, so the kept entries are checked in one comparison.
std::vector<std::string> pathsOf(const Archive& archive) {
  std::vector<std::string> paths;
  for (const Entry& entry : archive.entries) paths.push_back(entry.path);
  return paths;
}

// Note kinds in the order the reader added them.
std::vector<Note::Kind> kindsOf(const Archive& archive) {
  std::vector<Note::Kind> kinds;
  for (const Note& note : archive.notes) kinds.push_back(note.kind);
  return kinds;
}

TEST(Binary2, ReadsEveryFieldDirectoriesPhantomsAndSqueezedEntries) {
  // Each numeric field gets a value spread over several bytes, so a field read at the wrong width
  // or in the wrong byte order would not match below.
  Binary2File gs{.name = "GS.FILE", .access = 0x01E3, .fileType = 0x12B3, .auxType = 0x0004ABCD,
                 .storageType = 0x0105, .blocks = 0x00020003,
                 .modifiedDate = testing::prodosDate(1989, 9, 21), .modifiedTime = testing::prodosTime(13, 45),
                 .createdDate = testing::prodosDate(2007, 2, 28), .createdTime = testing::prodosTime(0, 0),
                 .data = pattern(129, 3)};
  // A 3000-byte run before one line of text, so the squeezed form is shorter than the text and the
  // eof check below can tell the two apart.
  const std::vector<std::uint8_t> text = bytesOf(std::string(3000, 'A') + "10 PRINT \"HELLO\"\r");
  const std::vector<std::uint8_t> bytes = buildBinary2({
      gs,
      {.name = "SUBDIR", .eof = 1024, .directory = true},
      {.name = "SUBDIR/INNER", .fileType = 0x04, .data = pattern(128, 5)},
      {.name = "SUBDIR/NOTES", .fileType = 0x04, .data = text, .squeezed = true},
      {.name = "BYNAME", .data = pattern(700, 11), .squeezed = true, .squeezeFlag = false},
      {.name = "GHOST", .data = pattern(300, 2), .phantom = true},
      {.name = "HELLO", .fileType = 0xFC, .nativeName = "HELLO PROGRAM", .operatingSystem = 1, .nativeType = 0x02},
      {.name = "NODATE", .modifiedDate = 0x01A0 /* month 13 */, .data = {1}},
  });
  const Archive archive = readArchive(bytes);
  // A phantom, a directory with an eof and a month of 13 are not damage and add no note.
  EXPECT_TRUE(archive.notes.empty());
  EXPECT_FALSE(archive.cutShort);
  // Eight files are built; with the phantom skipped, seven entries remain.
  EXPECT_EQ(archive.phantomsSkipped, 1u);
  EXPECT_FALSE(archive.soleImageOrArchive);
  ASSERT_EQ(pathsOf(archive), (std::vector<std::string>{"GS.FILE", "SUBDIR", "SUBDIR/INNER", "SUBDIR/NOTES", "BYNAME",
                                                        "HELLO", "NODATE"}));

  const Entry& first = archive.entries[0];
  EXPECT_EQ(first.access, 0x01E3);
  EXPECT_EQ(first.fileType, 0x12B3);
  EXPECT_EQ(first.auxType, 0x0004ABCDu);
  EXPECT_EQ(first.storageType, 0x0105);
  EXPECT_EQ(first.blocks, 0x00020003u);
  EXPECT_EQ(first.eof, 129u);
  EXPECT_EQ(first.data, gs.data);
  // The first header counts the seven files written after it, the phantom among them; the last,
  // NODATE, counts none.
  EXPECT_EQ(first.filesToFollow, 7);
  EXPECT_TRUE(first.modified.present);
  EXPECT_EQ(first.modified.year, 1989);
  EXPECT_EQ(first.modified.month, 9);
  EXPECT_EQ(first.modified.day, 21);
  EXPECT_EQ(first.modified.hour, 13);
  EXPECT_EQ(first.modified.minute, 45);
  EXPECT_EQ(first.created.year, 2007) << "years below 40 are 2000-2039";
  EXPECT_TRUE(first.created.present) << "midnight is a time";

  EXPECT_TRUE(archive.entries[1].directory);
  EXPECT_EQ(archive.entries[1].eof, 1024u);
  EXPECT_TRUE(archive.entries[1].data.empty()) << "a directory has no data whatever its end of file";
  EXPECT_EQ(archive.entries[2].data, pattern(128, 5)) << "the entry after the directory starts right after its header";

  const Entry& notes = archive.entries[3];
  EXPECT_TRUE(notes.squeezed);
  // The path matches the unsqueezed name, while the name as stored keeps its .QQ.
  EXPECT_EQ(notes.storedName, "SUBDIR/NOTES.QQ");
  EXPECT_EQ(notes.squeezedName, "SUBDIR/NOTES");
  EXPECT_EQ(notes.data, text);
  EXPECT_LT(notes.eof, text.size()) << "the end of file is the squeezed length";
  EXPECT_TRUE(archive.entries[4].squeezed) << "a name ending .QQ is enough";
  EXPECT_EQ(archive.entries[4].data, pattern(700, 11));

  const Entry& hello = archive.entries[5];
  EXPECT_EQ(hello.nativeName, "HELLO PROGRAM");
  EXPECT_EQ(hello.operatingSystem, 1);
  EXPECT_EQ(hello.nativeType, 0x02);
  // HELLO is given no data, and an empty entry still counts as read well.
  EXPECT_TRUE(hello.data.empty());
  EXPECT_TRUE(hello.dataGood);
  EXPECT_FALSE(archive.entries[6].modified.present) << "month 13 is no date";
  EXPECT_EQ(archive.entries[6].filesToFollow, 0);
}

TEST(Binary2, StopsAtTheLastFileOrItsPadding) {
  // Two archives with bytes after their only file, 1000 zeros in one and 300 bytes of 0xEE in the
  // other; the reader is expected to stop after that file and note nothing.
  std::vector<std::uint8_t> padded = buildBinary2({{.name = "A", .data = {1, 2}}});
  padded.resize(padded.size() + 1000, 0);
  std::vector<std::uint8_t> trailing = buildBinary2({{.name = "A", .data = {1, 2}}});
  trailing.resize(trailing.size() + 300, 0xEE);
  for (const auto& bytes : {padded, trailing}) {
    const Archive archive = readArchive(bytes);
    EXPECT_TRUE(archive.notes.empty());
    EXPECT_EQ(pathsOf(archive), std::vector<std::string>{"A"});
  }
}

TEST(Binary2, DamageIsReportedAndEarlierEntriesStand) {
  const std::vector<Binary2File> two = {{.name = "ONE", .data = pattern(200, 3)}, {.name = "TWO", .data = pattern(300, 7)}};
  const std::vector<std::uint8_t> whole = buildBinary2(two);
  // The first `size` bytes of the two-file archive, for cutting it at chosen offsets.
  auto cutTo = [&](std::size_t size) { return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)); };
  std::vector<std::uint8_t> garbage = whole;
  garbage[384] = 0x55;  // where the second header starts: 200 bytes of data take 256
  std::vector<std::uint8_t> badSum = buildBinary2({{.name = "SQ", .data = pattern(500, 3), .squeezed = true}});
  // Flips the byte two past the 128-byte header, in the squeezed data, which must come out as a
  // wrong checksum (checked at the end of this test).
  badSum[128 + 2] ^= 0xFF;
  // A raw squeeze stream from the test builder with a two-node tree and 4000 bytes of 0x33, with
  // six bytes put in front; stored with flag 0x80 below, it must fail to expand.
  std::vector<std::uint8_t> loop = testing::rawSqueezeStream({{1, 1}, {0, 0}}, std::vector<std::uint8_t>(4000, 0x33));
  loop.insert(loop.begin(), {0x76, 0xFF, 0, 0, 'L', 0});

  using K = Note::Kind;
  // One damage case: the input, the limit passed to readArchive, the paths that must survive, the
  // note kinds in order and whether the archive counts as cut short.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // The most bytes readArchive may hand back. In the cap case neither file, at 200 and 300
    // bytes, is above 400, so its one TooLarge note cannot come from either file's size alone.
    std::size_t limit;
    // A squeezed entry that fails keeps its stored .QQ name as its path, and a name cut to 64
    // bytes keeps its NUL padding, as LONG plus 60 NULs shows.
    std::vector<std::string> kept;
    std::vector<K> notes;
    // Set only where a header or data runs past the end of the bytes; that entry is then dropped,
    // as the absurd eof of 0xFFFFFFFF shows.
    bool cutShort;
  };
  // Offsets follow from the 128-byte header and data padded to 128: ONE ends at 384, so 384 + 60
  // falls inside TWO's header and 384 + 128 + 100 is 100 bytes into TWO's 300 of data.
  const std::vector<Case> cases = {
      {"not Binary II", bytesOf("hello"), kExpandedLimit, {}, {K::NotAHeader}, false},
      {"cut inside the second header", cutTo(384 + 60), kExpandedLimit, {"ONE"}, {K::HeaderCutShort}, true},
      {"cut inside the second file's data", cutTo(384 + 128 + 100), kExpandedLimit, {"ONE"}, {K::DataCutShort}, true},
      {"cut after the first file", cutTo(384), kExpandedLimit, {"ONE"}, {K::FewerFilesThanSaid}, false},
      {"something else where a header should be", garbage, kExpandedLimit, {"ONE"}, {K::NotAHeader, K::FewerFilesThanSaid}, false},
      {"an absurd end of file", buildBinary2({{.name = "BIG", .eof = 0xFFFFFFFF}}), kExpandedLimit, {}, {K::DataCutShort}, true},
      {"a name length above 64", buildBinary2({{.name = "LONG", .nameLength = 200}}), kExpandedLimit,
       {std::string("LONG") + std::string(60, '\0')}, {K::NameTooLong}, false},
      {"a squeezed file with a wrong sum", badSum, kExpandedLimit, {"SQ.QQ"}, {K::SqueezeFailed}, false},
      {"the squeezed flag on plain data", buildBinary2({{.name = "PLAIN", .data = {1, 2, 3}, .dataFlags = 0x80}}),
       kExpandedLimit, {"PLAIN"}, {K::SqueezeFailed}, false},
      {"a squeezed tree that loops", buildBinary2({{.name = "LOOP", .data = loop, .dataFlags = 0x80}}), kExpandedLimit,
       {"LOOP"}, {K::SqueezeFailed}, false},
      {"an encrypted file", buildBinary2({{.name = "SECRET", .data = {1}, .dataFlags = 0x40}}), kExpandedLimit,
       {"SECRET"}, {K::Encrypted}, false},
      {"data past the cap", whole, 400, {"ONE", "TWO"}, {K::TooLarge}, false},
      {"a squeezed file past the cap",
       buildBinary2({{.name = "RUNS", .data = std::vector<std::uint8_t>(100000, 9), .squeezed = true}}), 50000,
       {"RUNS.QQ"}, {K::TooLarge}, false},
  };
  for (const Case& c : cases) {
    const Archive archive = readArchive(c.bytes, c.limit);
    EXPECT_EQ(pathsOf(archive), c.kept) << c.what;
    EXPECT_EQ(kindsOf(archive), c.notes) << c.what;
    EXPECT_EQ(archive.cutShort, c.cutShort) << c.what;
    // Every entry noted at its own header offset, a long name excepted, must be marked not good
    // and carry no data; a name cut short leaves the data good.
    for (const Entry& entry : archive.entries) {
      const bool noted = std::any_of(archive.notes.begin(), archive.notes.end(), [&](const Note& note) {
        return note.offset == entry.headerOffset && note.kind != K::NameTooLong;
      });
      EXPECT_EQ(entry.dataGood, !noted) << c.what << ": " << entry.path;
      EXPECT_TRUE(entry.dataGood || entry.data.empty()) << c.what << ": data that failed are not handed on";
    }
  }
  // Cut right after ONE, the archive is one file short of what its header said.
  EXPECT_EQ(readArchive(cutTo(384)).notes[0].filesMissing, 1u);
  EXPECT_EQ(readArchive(badSum).notes[0].squeeze, SqueezeOutcome::ChecksumWrong);
}

TEST(Binary2, OneFileThatIsAnImageOrAnArchiveStandsForIt) {
  const std::vector<std::uint8_t> nufx = {0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5, 0, 0};
  struct Case {
    const char* what;
    std::vector<Binary2File> files;
    bool sole;
  };
  // The one file stands for the archive when it is a NuFX archive by its opening bytes, a
  // 143,360-byte (280-block) disk, or has an image name, squeezed or not; a phantom before it does
  // not count, but two disks or a disk inside a folder do not qualify.
  const std::vector<Case> cases = {
      {"a NuFX archive by its signature", {{.name = "GAME", .fileType = 0xE0, .data = nufx}}, true},
      {"a 140 KB disk", {{.name = "DISK", .data = std::vector<std::uint8_t>(143360, 0)}}, true},
      {"an image by its name", {{.name = "SYSTEM.2MG", .data = {1, 2}}}, true},
      {"a squeezed image", {{.name = "DISK.PO", .data = std::vector<std::uint8_t>(143360, 0), .squeezed = true}}, true},
      {"one text file", {{.name = "README", .fileType = 0x04, .data = bytesOf("hi")}}, false},
      {"two disks", {{.name = "A.DSK", .data = {1}}, {.name = "B.DSK", .data = {1}}}, false},
      {"a disk in a folder", {{.name = "D", .directory = true}, {.name = "D/A.DSK", .data = {1}}}, false},
      {"a disk behind a phantom", {{.name = "X", .phantom = true}, {.name = "A.DSK", .data = {1}}}, true},
  };
  for (const Case& c : cases) {
    const Archive archive = readArchive(buildBinary2(c.files));
    // Only whether the optional is set is checked here.
    EXPECT_EQ(archive.soleImageOrArchive.has_value(), c.sole) << c.what;
  }
}

}  // namespace
}  // namespace brackwater::binary2
