// Whole runs on Apple Pascal volumes: the builder's volume in every
// container a 140 KB disk comes in gives the same catalog and the builder's
// bytes; TEXT files export as host text; KEEPTYPES and JSON name Pascal's
// kinds; damaged directories are reported and the sound files still read.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/in_memory_run.h"
#include "tests/json_checker.h"
#include "tests/pascal_builder.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

namespace pa = testing::pascal;
using Bytes = std::vector<std::uint8_t>;
using testing::runOnImage;

// Maps each built file's name to its bytes: exactly what a DUMPFILES run should write. The keys
// carry no NAMEPREFIX, as the comparisons below show, and a repeated name would keep only the last
// file's data.
std::map<std::string, Bytes> builtFiles(const pa::VolumeLayout& layout) {
  std::map<std::string, Bytes> out;
  for (const pa::FileLayout& file : layout.files) out[file.name] = file.data;
  return out;
}

// The files take 2+4+3+1+1+1+1+16+1 = 30 blocks, so 6 of the 36 used blocks lie outside them. Free
// plus used gives the 280 total.
const std::string kEveryKindCatalog =
    "/KINDS\n\n"
    " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE\n\n"
    " SYSTEM.PASCAL   CODE      2  17-MAR-81 00:00  <NO DATE>            700  A=$0000\n"
    " HELLO.TEXT      TEXT      4  17-MAR-81 00:00  <NO DATE>           2048  A=$0000\n"
    " NUMBERS.DATA    DATA      3  17-MAR-81 00:00  <NO DATE>           1030  A=$0000\n"
    " UNTYPED         NONE      1  17-MAR-81 00:00  <NO DATE>            512  A=$0000\n"
    " BAD.BAD         BAD       1  17-MAR-81 00:00  <NO DATE>            512  A=$0000\n"
    " DEBUG.INFO      INFO      1  17-MAR-81 00:00  <NO DATE>             10  A=$0000\n"
    " PLOT.GRAF       GRAF      1  17-MAR-81 00:00  <NO DATE>             20  A=$0000\n"
    " SCREEN.FOTO     FOTO     16  17-MAR-81 00:00  <NO DATE>           8192  A=$0000\n"
    " SUB             SVOL      1  17-MAR-81 00:00  <NO DATE>            512  A=$0000\n\n"
    "BLOCKS FREE:  244     BLOCKS USED:   36     TOTAL BLOCKS:  280\n";

TEST(PascalBuilder, WritesTheDirectoryAsTheDisksHoldIt) {
  // The first two entries of a real volume's directory, but for the
  // left-over bytes after the file's name.
  const Bytes expected = {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x42, 0x4C, 0x41, 0x4E, 0x4B, 0x00,
                          0x00, 0x18, 0x01, 0x03, 0x00, 0x00, 0x00, 0xE8, 0xA0, 0x00, 0x00, 0x00, 0x00,
                          0x06, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x0A, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x2E,
                          0x54, 0x45, 0x58, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x13, 0xA3};
  pa::VolumeLayout layout = pa::volume(
      "BLANK", {pa::file("HELLO.TEXT", pa::kText,
                         pa::textFile({"PROGRAM TEST;", "BEGIN", "  WRITE('HELLO FROM PASCAL')", "END."})),
                pa::file("TEST2.TEXT", pa::kText, pa::textFile({"X"})),
                pa::file("TEST3.TEXT", pa::kText, pa::textFile({"Y"}))});
  pa::BuiltVolume built = pa::buildVolume(layout);
  // Byte 1024 is the start of block 2 at 512 bytes a block. The 52 bytes compared are two 26-byte
  // directory entries.
  EXPECT_EQ(Bytes(built.image.begin() + 1024, built.image.begin() + 1024 + 52), expected);
  // The first page: the lines, DLE and 32 + the blanks before each.
  const Bytes page(built.image.begin() + 8 * 512, built.image.begin() + 8 * 512 + 16);
  // "PROGRAM TEST;" has no leading blanks, so its count byte is 32 + 0 = $20. The line ends with a
  // carriage return ($0D). Offset 8 * 512 is block 8.
  EXPECT_EQ(page, (Bytes{0x10, 0x20, 'P', 'R', 'O', 'G', 'R', 'A', 'M', ' ', 'T', 'E', 'S', 'T', ';', 0x0D}));
}

TEST(PascalRuns, EveryContainerGivesTheCatalogAndTheBuildersBytes) {
  const pa::VolumeLayout layout = pa::everyKind();
  const Bytes blocks = pa::buildVolume(layout).image;
  // Most containers wrap the DOS-ordered image. V.PO and TURNED.DSK carry the builder's blocks
  // unchanged, so TURNED.DSK passes only if the run finds the order from the contents rather than
  // from its name.
  const Bytes dosOrder = testing::prodos::toDosOrder(blocks);
  using testing::TwoImgPayload;
  using testing::WozVersion;
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"V.DSK", dosOrder},
      {"V.DO", dosOrder},
      {"V.PO", blocks},
      {"TURNED.DSK", blocks},  // ProDOS order under a DOS-order name
      {"D.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::DosOrder)},
      {"P.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::ProdosOrder)},
      {"V.NIB", testing::nibImage(dosOrder)},
      {"V1.WOZ", testing::wozImage(dosOrder, WozVersion::One)},
      {"V2.WOZ", testing::wozImage(dosOrder, WozVersion::Two)},
      {"V.DSK.GZ", testing::gzipped(dosOrder)},
  };
  const std::map<std::string, Bytes> files = builtFiles(layout);
  // Each container runs twice: once plain, to compare the whole catalog text, and once with
  // DUMPFILES, to compare the written files. SCOPED_TRACE tags any failure with the case's name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ImageRun listed = runOnImage(c.name, c.image);
    EXPECT_EQ(listed.result.status, 0);
    EXPECT_EQ(listed.result.output, kEveryKindCatalog);
    testing::ImageRun dumped = runOnImage(c.name, c.image, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"});
    EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
    // Map equality requires the same names, with none extra or missing, and every file's bytes
    // identical to the builder's.
    EXPECT_EQ(dumped.written, files);
  }
}

TEST(PascalRuns, An800KBlockImageIsReadAsTheSmallOne) {
  pa::VolumeLayout layout = pa::everyKind();
  // 1600 blocks of 512 bytes is 800 KB. The files are unchanged, so only the free count and the
  // total should differ.
  layout.totalBlocks = 1600;
  testing::ImageRun listed = runOnImage("BIG.PO", pa::buildVolume(layout).image);
  EXPECT_EQ(listed.result.status, 0);
  // 1564 = 1600 - 36, the same 36 used blocks as on the 280-block volume.
  EXPECT_NE(listed.result.output.find("BLOCKS FREE: 1564     BLOCKS USED:   36     TOTAL BLOCKS: 1600"),
            std::string::npos)
      << listed.result.output;
}

TEST(PascalRuns, TextExportsAsHostTextAndTypesAreProdosNames) {
  const Bytes image = pa::buildVolume(pa::everyKind()).image;
  // EXPORT writes TEXT files under a .txt suffix as newline-ended host lines and leaves other
  // kinds raw.
  testing::ImageRun exported = runOnImage("V.PO", image, {"DUMPFILES", "EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(exported.result.status, 0) << exported.result.output;
  const Bytes text = exported.written["HELLO.TEXT.txt"];
  EXPECT_EQ(std::string(text.begin(), text.end()), "PROGRAM TEST;\nBEGIN\n  WRITE('HI')\nEND.\n");
  // 700 is SYSTEM.PASCAL's ENDFILE in the catalog, so the raw copy ends at the entry's byte count.
  EXPECT_EQ(exported.written["SYSTEM.PASCAL"].size(), 700u);  // the rest raw

  // A text page full to its end: lines never split, blanks restored from
  // their runs, a second page read.
  std::vector<std::string> lines;
  std::string expected;
  for (int i = 0; i < 120; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i % 20), ' ') + "LINE " + std::to_string(i));
    expected += lines.back() + "\n";
  }
  const Bytes long_text = pa::textFile(lines);
  // This keeps the text longer than 2048 bytes, the size HELLO.TEXT's four blocks show. A shorter
  // text would no longer reach the second page the check below relies on.
  ASSERT_GT(long_text.size(), 2048u);
  testing::ImageRun paged = runOnImage(
      "L.PO", pa::buildVolume(pa::volume("LONG", {pa::file("LONG.TEXT", pa::kText, long_text)})).image,
      {"DUMPFILES", "EXPORT", "NAMEPREFIX=out/"});
  const Bytes pagedText = paged.written["LONG.TEXT.txt"];
  EXPECT_EQ(std::string(pagedText.begin(), pagedText.end()), expected);

  // KEEPTYPES appends # plus a type and aux in hex: CODE, TEXT and DATA give 02, 03 and 05, while
  // UNTYPED, SCREEN.FOTO and SUB give 00. The BAD, INFO and GRAF files are not checked here.
  testing::ImageRun typed = runOnImage("V.PO", image, {"DUMPFILES", "KEEPTYPES", "NAMEPREFIX=out/"});
  for (const char* name : {"SYSTEM.PASCAL#020000", "HELLO.TEXT#030000", "NUMBERS.DATA#050000", "UNTYPED#000000",
                           "SCREEN.FOTO#000000", "SUB#000000"}) {
    EXPECT_EQ(typed.written.count(name), 1u) << name;
  }
}

TEST(PascalRuns, JsonNamesTheFileSystemAndEachKind) {
  // The checks below are substring searches: they fix values but not where they sit. parseJson
  // covers the document's shape.
  testing::ImageRun json = runOnImage("V.PO", pa::buildVolume(pa::everyKind()).image, {"JSON"});
  EXPECT_EQ(json.result.status, 0);
  const std::string& out = json.result.output;
  EXPECT_NE(out.find("\"file_system\":\"Apple Pascal\""), std::string::npos) << out;
  std::string error;
  EXPECT_TRUE(testing::parseJson(out, &error)) << error;  // one document, no key twice
  EXPECT_NE(out.find("\"volume_name\":\"KINDS\""), std::string::npos);
  for (const char* kind : {"code", "text", "data", "untyped", "bad", "info", "graf", "foto", "svol"}) {
    EXPECT_NE(out.find("\"native_kind\":\"" + std::string(kind) + "\""), std::string::npos) << kind;
  }
  EXPECT_NE(out.find("\"path\":\"HELLO.TEXT\""), std::string::npos);
  // 1030 is NUMBERS.DATA's ENDFILE in the catalog.
  EXPECT_NE(out.find("\"eof\":1030"), std::string::npos);
  // Pascal keeps no protection: no file is shown locked, here or by ls -l.
  EXPECT_EQ(out.find("\"access\":0,"), std::string::npos);
  EXPECT_EQ(out.find("\"locked\":true"), std::string::npos);
}

// Each row breaks one thing; the files it does not touch are still written,
// and CHECK says what is wrong.
TEST(PascalRuns, DamagedDirectoriesAreReportedAndSurvived) {
  struct Row {
    const char* what;
    // Edits the built image in place. Entry 0 is the volume header and entries 1 and 2 are
    // SOURCE.DATA and NOTES.DATA, as the rows' messages show.
    void (*damage)(pa::BuiltVolume&);
    const char* walkSays;   // printed by the walk; empty: nothing
    const char* checkSays;  // printed by CHECK
    bool sourceWritten;     // SOURCE.DATA, the first file, still written
  } rows[] = {
      {"a file past the volume",
       [](pa::BuiltVolume& v) { pa::setWord(v, 2, pa::kNextBlock, 300); },
       "NOTES.DATA: its blocks from $0008 up to $012C reach past the volume's 280 blocks.",
       "The entry of NOTES.DATA gives the blocks from $0008 up to $012C, past the\n  volume's 280 blocks;",
       true},
      {"overlapping files",
       [](pa::BuiltVolume& v) { pa::setWord(v, 2, pa::kFirstBlock, 7); },
       "", "Block $0007 is claimed by both SOURCE.DATA and NOTES.DATA;", true},
      {"a file inside the directory",
       [](pa::BuiltVolume& v) { pa::setWord(v, 2, pa::kFirstBlock, 4); },
       "NOTES.DATA: its entry gives the blocks from $0004 up to $000A, which hold no block after the directory.",
       "The entry of NOTES.DATA gives the blocks from $0004 up to $000A, which hold no\n  block after the directory;", true},
      {"a run that ends before it starts",
       [](pa::BuiltVolume& v) { pa::setWord(v, 2, pa::kNextBlock, 8); },
       "NOTES.DATA: its entry gives the blocks from $0008 up to $0008, which hold no block after the directory.",
       "The entry of NOTES.DATA gives the blocks from $0008 up to $0008, which hold no\n  block after the directory;", true},
      {"a file count above the named entries",
       [](pa::BuiltVolume& v) { pa::setWord(v, 0, pa::kFileCount, 4); },
       "", "The header of the volume directory in block $0002 counts 4 entries, but the\n  directory holds 2.", true},
      {"a name of 16 characters",
       [](pa::BuiltVolume& v) { v.entry(2)[pa::kNameLength] = 16; },
       "", "Entry 2 of the directory has a name of 16 characters", true},
      {"no bytes in the last block",
       [](pa::BuiltVolume& v) { pa::setWord(v, 1, pa::kLastBytes, 0); },
       "", "The entry of SOURCE.DATA counts 0 bytes in its last block;", true},
  };
  // SOURCE.DATA's 1000 bytes take two blocks and NOTES.DATA's 600 take two more. The messages
  // place NOTES.DATA from $0008 up to $000A, with SOURCE.DATA holding $0007. The first row's 300
  // is $012C, past block 280; the run row's next block of 8 equals the first block, leaving the
  // run empty.
  const pa::VolumeLayout layout =
      pa::volume("HURT", {pa::file("SOURCE.DATA", pa::kData, testing::pattern(1000, 1)),
                          pa::file("NOTES.DATA", pa::kData, testing::pattern(600, 2))});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The volume is rebuilt for every row so one row's damage never carries into the next.
    pa::BuiltVolume built = pa::buildVolume(layout);
    row.damage(built);
    testing::ImageRun run = runOnImage("H.PO", built.image, {"DUMPFILES", "CHECK", "NAMEPREFIX=out/"});
    // Every row expects a nonzero status: CHECK's findings fail the run even while the sound files
    // are still written.
    EXPECT_NE(run.result.status, 0) << run.result.output;
    // An empty walkSays skips the search, since finding an empty string always succeeds.
    if (*row.walkSays != '\0') {
      EXPECT_NE(run.result.output.find(row.walkSays), std::string::npos) << run.result.output;
    }
    EXPECT_NE(run.result.output.find(row.checkSays), std::string::npos) << run.result.output;
    // sourceWritten is true in every row, so no damage here may stop SOURCE.DATA being written.
    EXPECT_EQ(run.written.count("SOURCE.DATA"), row.sourceWritten ? 1u : 0u);
  }
}

TEST(PascalRuns, TheSoundFormsOfTheEntryAreNoFindings) {
  // Dates of years 2000 on are stored as ProDOS does; a file filling its
  // last block; the volume one block past the last file.
  pa::VolumeLayout layout = pa::volume("OK", {pa::file("A", pa::kData, Bytes(1024, 7))});
  // 29 February 2024, a leap day, is listed as 29-FEB-24 with a two-digit year.
  layout.files[0].date = pa::Date{2024, 2, 29};
  testing::ImageRun run = runOnImage("OK.PO", pa::buildVolume(layout).image, {"CHECK"});
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  EXPECT_NE(run.result.output.find(" A               DATA      2  29-FEB-24"), std::string::npos)
      << run.result.output;
  EXPECT_NE(run.result.output.find("No problems found."), std::string::npos);
}

}  // namespace
}  // namespace brackwater
