// EXPORT end to end: which files take which readable form, under which
// name, and what the other switches do with it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/hires_picture.h"
#include "convert/png_encoder.h"
#include "convert/printshop_picture.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::listing;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// 10 PRINT "HI" / 20 END, at the usual start $0801.
const Bytes kApplesoft{0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00,
                       0x11, 0x08, 0x14, 0x00, 0x80, 0x00, 0x00, 0x00};
// The same program cut inside its second line.
const Bytes kCutApplesoft{0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x11, 0x08, 0x14};

// One hi-res page's worth of bytes, 8192, each worked out from its index and the seed: with seed
// 1, byte 0 is 1, byte 1 is 8 and byte 40 is (280 + 1 + 1) & 0xFF = 26, so each seed gives a
// different picture.
Bytes screen(int seed) {
  Bytes bytes(8192);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 40 + seed) & 0xFF);
  return bytes;
}

// The expected PNG comes from the same renderer and encoder the program uses, so the tests check
// which files are converted, not the pixels; a failed encode is reported here but the test goes
// on.
Bytes hiresPng(const Bytes& screenBytes) {
  IndexedPicture picture;
  renderHiresPicture(screenBytes, picture);
  Bytes png;
  EXPECT_TRUE(encodePng(picture, png));
  return png;
}

Bytes printShopPng(const Bytes& graphic) {
  IndexedPicture picture;
  renderPrintShopPicture(graphic, picture);
  Bytes png;
  EXPECT_TRUE(encodePng(picture, png));
  return png;
}

class ExportRun : public ::testing::Test {
 protected:
  // Each file meets one rule of EXPORT: Applesoft, plain and random-access text, a hi-res screen
  // at $2000, the same bytes at $E000, a Print Shop graphic at $5000, a one-byte routine at $0300
  // and a program cut short.
  ExportRun() {
    disk.addFile("HELLO", testing::kTypeApplesoft, DiskBuilder::basicContents(kApplesoft));
    disk.addFile("NOTES", testing::kTypeText, DiskBuilder::textContents("LINE ONE\nLINE TWO\n"));
    disk.addSparseFile("RECORDS", testing::kTypeText,
                       {{0, DiskBuilder::textContents("ALPHA\n")}, {3, DiskBuilder::textContents("OMEGA\n")}});
    disk.addFile("PICTURE", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, picture));
    disk.addFile("ROM", testing::kTypeBinary, DiskBuilder::binaryContents(0xE000, picture));
    disk.addFile("CLIPART", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, graphic));
    disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{0x60}));
    disk.addFile("CUT", testing::kTypeApplesoft, DiskBuilder::basicContents(kCutApplesoft));
    files.addFile("D.DSK", disk.bytes());
  }

  // options is taken by value, so the image option is put in front of a copy.
  RunResult run(std::vector<std::string> options) {
    options.insert(options.begin(), "DISKIMAGE=D.DSK");
    return runBrackwater(files, options);
  }

  // Both are set before the constructor body reads them, as every member is initialized first.
  const Bytes picture = screen(1);
  // 576 bytes, but only the first 572 are expected in the picture.
  const Bytes graphic = Bytes(576, 0x5A);
  DiskBuilder disk;
  MemoryFileSystem files;
};

TEST_F(ExportRun, WritesEveryFileInItsReadableForm) {
  RunResult result = run({"EXPORT"});
  EXPECT_EQ(result.status, 0);  // a listing that stops is no failure
  // The first line takes bytes 0 to 9: link 0B 08, number 0A 00, PRINT, "HI" and its 0. At byte 10
  // the link 11 08 is whole, but only 0x14 of the two-byte line number is there.
  EXPECT_NE(result.output.find("The listing in \"CUT.bas\" stops at byte 10 of the program after 1 line (the last "
                               "is line 10): line number cut off.\n"),
            std::string::npos)
      << result.output;
  // Tokens 0xBA and 0x80 are written out as PRINT and END, each with a blank on either side.
  EXPECT_EQ(files.file("HELLO.bas"), bytesOf("10  PRINT \"HI\"\n20  END \n"));
  EXPECT_EQ(files.file("NOTES.txt"), bytesOf("LINE ONE\nLINE TWO\n"));
  EXPECT_EQ(files.file("RECORDS.txt"), bytesOf("ALPHA\nOMEGA\n"));  // the records, holes and zeros left out
  EXPECT_EQ(files.file("PICTURE.png"), hiresPng(picture));
  Bytes clipart(graphic.begin(), graphic.begin() + 572);
  EXPECT_EQ(files.file("CLIPART.png"), printShopPng(clipart));
  // A ROM image at $E000 is no picture, and other binaries stay raw, with no trailer.
  EXPECT_EQ(files.file("ROM"), DiskBuilder::binaryContents(0xE000, picture));
  EXPECT_EQ(files.file("CODE"), DiskBuilder::binaryContents(0x0300, Bytes{0x60}));
  // Only the whole first line reaches CUT.bas.
  EXPECT_EQ(files.file("CUT.bas"), bytesOf("10  PRINT \"HI\"\n"));
  EXPECT_EQ(files.files().size(), 9u);  // the image and eight exports
}

TEST_F(ExportRun, OtherSwitchesNarrowOrShapeIt) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> written;
  };
  // Each list is in the order files() yields paths, which is name order, and leaves out D.DSK.
  const Case cases[] = {
      {{"EXPORT", "HIRES"}, {"PICTURE.png"}},
      // The picture presets' own runs drop the prefix; under EXPORT it holds.
      {{"EXPORT", "HIRES", "NAMEPREFIX=out/"}, {"out/PICTURE.png"}},
      {{"EXPORT", "PRINTSHOP", "NAMEPREFIX=out/"}, {"out/CLIPART.png"}},
      {{"HIRES", "NAMEPREFIX=out/"}, {"PICTURE.HIRES", "ROM.HIRES"}},
      {{"EXPORT", "PRINTSHOP"}, {"CLIPART.png"}},
      {{"EXPORT", "TEXTFILESONLY"}, {"NOTES.txt", "RECORDS.txt"}},
      {{"EXPORT", "NAMEPREFIX=out/"}, {"out/CLIPART.png", "out/CODE", "out/CUT.bas", "out/HELLO.bas",
                                       "out/NOTES.txt", "out/PICTURE.png", "out/RECORDS.txt", "out/ROM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // A fresh file system for each case keeps earlier outputs out of the count; "out" is added so
    // the prefix names an existing folder.
    files = MemoryFileSystem();
    files.addFile("D.DSK", disk.bytes());
    files.addDirectory("out");
    EXPECT_EQ(run(c.options).status, 0);
    std::vector<std::string> written;
    for (const auto& [path, bytes] : files.files()) {
      if (path != "D.DSK") written.push_back(path);
    }
    EXPECT_EQ(written, c.written);
  }
  // DROPHEADER still shapes the raw copies; no library pair is made.
  files = MemoryFileSystem();
  files.addFile("D.DSK", disk.bytes());
  EXPECT_EQ(run({"EXPORT", "DROPHEADER"}).status, 0);
  // The raw copy loses its four header bytes, leaving the single 0x60 byte with no trailer.
  EXPECT_EQ(files.file("CODE"), Bytes{0x60});
  EXPECT_FALSE(files.exists("D.nam"));
}

TEST_F(ExportRun, APictureThatCannotBeWrittenLeavesNothing) {
  // 100 bytes is too small for the PNG, so its write fails part way.
  files.limitFileSize(100);
  RunResult result = run({"EXPORT", "HIRES"});
  EXPECT_EQ(result.status, 20);
  EXPECT_NE(result.output.find("Error while writing data to \"PICTURE.png\".\n"), std::string::npos);
  // Only the image is left: the failed PNG leaves no partial file.
  EXPECT_EQ(files.files().size(), 1u);
}

// Names that meet, names that name folders, and names of blanks: every file
// is written, under a name that keeps its extension last.
TEST(ExportNames, EveryFileGetsANameOfItsOwn) {
  // These entries clash once cleaned: ':' becomes '_', a trailing blank is dropped, "." and ".."
  // become "_" and "__", and a blank name gets "_" in front of its extension.
  DiskBuilder disk;
  disk.addFile("A:B", testing::kTypeApplesoft, DiskBuilder::basicContents(kApplesoft));
  disk.addFile("A_B", testing::kTypeApplesoft, DiskBuilder::basicContents(kApplesoft));
  disk.addFile("P:Q", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, screen(2)));
  disk.addFile("P_Q", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, screen(3)));
  disk.addFile("X.Y", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{1}));
  disk.addFile("X.Y ", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{2}));
  disk.addFile(".", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{3}));
  disk.addFile("..", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{4}));
  disk.addFile("_", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, Bytes{5}));
  disk.addFile("", testing::kTypeText, DiskBuilder::textContents("BLANK\n"));
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> written;  // besides the image, in name order
    std::vector<std::string> lines;    // said about the names
  };
  // A clash adds ~2 before the extension, so A_B~2.bas keeps .bas last; "." comes before "_" on
  // the disk, so it takes out/_ and the file really named "_" gets out/_~2.
  const Case cases[] = {
      {{"EXPORT", "NAMEPREFIX=out/"},
       {"out/A_B.bas", "out/A_B~2.bas", "out/P_Q.png", "out/P_Q~2.png", "out/X.Y", "out/X.Y~2", "out/_",
        "out/_.txt", "out/__", "out/_~2"},
       {"\"out/A_B.bas\" was already written in this run; writing \"out/A_B~2.bas\" instead.",
        "\"out/P_Q.png\" was already written in this run; writing \"out/P_Q~2.png\" instead.",
        "\"out/X.Y\" was already written in this run; writing \"out/X.Y~2\" instead.",
        "\"out/.\" would name a folder; writing \"out/_\" instead.",
        "\"out/..\" would name a folder; writing \"out/__\" instead.",
        "\"out/_\" was already written in this run; writing \"out/_~2\" instead.",
        "The catalog name is blank, so \"out/.txt\" has no name of its own; writing \"out/_.txt\" instead."}},
      {{"HIRES"}, {"P_Q.HIRES", "P_Q~2.HIRES"},
       {"\"P_Q.HIRES\" was already written in this run; writing \"P_Q~2.HIRES\" instead."}},
      // Plain copies: the dot names are written, a blank name is still left out.
      {{"DUMPFILES", "NOCOMMENT"},
       {"A_B", "A_B~2", "P_Q", "P_Q~2", "X.Y", "X.Y~2", "_", "__", "_~2"},
       {"\".\" would name a folder; writing \"_\" instead.", "\"_\" was already written in this run; writing "
        "\"_~2\" instead."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    MemoryFileSystem files;
    files.addFile("D.DSK", disk.bytes());
    files.addDirectory("out");
    // c is const, so the image option goes in front of a copy.
    std::vector<std::string> options = c.options;
    options.insert(options.begin(), "DISKIMAGE=D.DSK");
    RunResult result = runBrackwater(files, options);
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> written;
    for (const auto& [path, bytes] : files.files()) {
      if (path != "D.DSK") written.push_back(path);
    }
    EXPECT_EQ(written, c.written);
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << line << "\n" << result.output;
    }
    // Only the EXPORT case writes out/_.txt; these checks show which entry ended up under each of
    // the clashing names.
    if (files.exists("out/_.txt")) {
      EXPECT_EQ(files.file("out/_.txt"), bytesOf("BLANK\n"));
      EXPECT_EQ(files.file("out/_"), DiskBuilder::binaryContents(0x0300, Bytes{3}));
      EXPECT_EQ(files.file("out/_~2"), DiskBuilder::binaryContents(0x0300, Bytes{5}));
    }
  }
}

}  // namespace
}  // namespace brackwater
