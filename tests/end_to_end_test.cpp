// The built program, run as a user runs it: in a fresh directory, with disks
// written there by the disk builder, judged by its whole standard output and
// its exit status.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/run_binary.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every test gets its own fixture and, with it, its own temporary directory; run, write and path
// all resolve against it, so files one test writes are never seen by another.
class EndToEnd : public ::testing::Test {
 protected:
  BinaryRun run(const std::vector<std::string>& arguments) { return runBinary(directory_.path(), arguments); }
  void write(const std::string& name, const Bytes& bytes) { writeFile(directory_.path() / name, bytes); }
  std::filesystem::path path(const std::string& name) const { return directory_.path() / name; }

 private:
  TemporaryDirectory directory_;
};

// A disk with one short text file on it: list in 18/15, data in 18/14.
DiskBuilder oneFileDisk() {
  DiskBuilder disk;
  disk.addFile("NOTE", kTypeText, DiskBuilder::textContents("HELLO\n"));
  return disk;
}

// The catalog line for NOTE: a blank for unlocked, type T, 002 sectors (its list in 18/15 and its
// data in 18/14), then the name padded with blanks.
const std::string kNoteListing = " T 002 NOTE                          \n";

// The banner opens a verbose run; its first line holds the build's date and
// time, matched by shape. Returns what follows that line.
std::string afterBannerFirstLine(const std::string& output) {
  // A day below 10 takes a blank in place of its first digit, so the fifth reads " 5"; hours run
  // 00 to 23.
  static const std::regex firstLine(
      "Brackwater compiled on (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) "
      "[0-9]{4} at ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\.");
  std::size_t lineEnd = output.find('\n');
  // Putting a prefix on the whole output makes the later EXPECT_EQ fail while still showing what
  // the program printed.
  if (lineEnd == std::string::npos) return "(no line) " + output;
  // regex_match must cover the whole line, so any text after the final period also fails.
  if (!std::regex_match(output.substr(0, lineEnd), firstLine)) return "(bad first line) " + output;
  return output.substr(lineEnd + 1);
}

// Every line but the first of a verbose run's banner, with each switch at its default; only the
// image name changes between runs.
std::string banner(const std::string& imageName) {
  return "Disk image input file: \"" + imageName +
         "\"\n"
         "Dump Files: no (just do a catalog listing)\n"
         "Output file name prefix: \"\"\n"
         "Drop header: no (copy data as-is from start of file in disk image)\n"
         "Keep tail: no (remove garbage past end of file)\n"
         "Convert text: no\n"
         "Text files only: no (dump does all files)\n"
         "Attach comments: yes\n"
         "Verbose mode is obviously turned on.\n";
}

// Usage text exits with 10 whether the run is bare or is only "?"; a word starting with "?" next
// to an image prints it and then does the run as usual.
TEST_F(EndToEnd, UsageTextWithoutOptionsAndBeforeTheRunWhenAsked) {
  BinaryRun bare = run({});
  EXPECT_EQ(bare.status, 10);
  EXPECT_TRUE(bare.output.starts_with("Brackwater is a utility for extracting all files from an Apple II\n"));
  // The first release's text, word for word, then the keywords added since.
  const std::string firstRelease = "\n\nVERBOSE switches on debug messages and extra status info etc.\n\n\n";
  EXPECT_NE(bare.output.find(firstRelease + "Newer keywords:\n"), std::string::npos);
  EXPECT_TRUE(bare.output.ends_with("--help or -h alone prints this text; --version prints the version.\n\n"));
  EXPECT_EQ(bare.output.find("Need a longer"), std::string::npos);

  BinaryRun asked = run({"?"});
  EXPECT_EQ(asked.status, 10);
  EXPECT_EQ(asked.output, bare.output + "Need a longer disk image file name.\n");

  write("GAMES.DSK", oneFileDisk().bytes());
  // Usage text first, then the listing the image gives on its own, and status 0.
  BinaryRun thenRun = run({"?please", "DISKIMAGE=GAMES.DSK"});
  EXPECT_EQ(thenRun.status, 0);
  EXPECT_EQ(thenRun.output, bare.output + kNoteListing);
}

TEST_F(EndToEnd, ImagesThatAreNoDiskEndTheRunWithOneMessage) {
  struct Case {
    const char* name;
    std::optional<std::size_t> size;  // nothing: the file is not written
    std::string output;
  };
  auto sizeMessage = [](const char* name, std::size_t size) {
    return "File \"" + std::string(name) + "\" isn't a disk image, its size is " + std::to_string(size) +
           ", not 143360.\n";
  };
  // 143360 is 35 tracks of 16 sectors of 256 bytes; one byte short, one byte over, or no bytes at
  // all is rejected by size.
  const Case cases[] = {
      {"MISSING.DSK", std::nullopt, "Unable to open \"MISSING.DSK\".\n"},
      {"SHORT.DSK", 143359, sizeMessage("SHORT.DSK", 143359)},
      {"LONG.DSK", 143361, sizeMessage("LONG.DSK", 143361)},
      {"EMPTY.DSK", 0, sizeMessage("EMPTY.DSK", 0)},
  };
  for (const Case& c : cases) {
    if (c.size) {
      Bytes bytes = oneFileDisk().bytes();
      // resize cuts the full image down or pads it with 0xA0, so the bytes are a disk's apart from
      // their count.
      bytes.resize(*c.size, 0xA0);
      write(c.name, bytes);
    }
    BinaryRun result = run({std::string("DISKIMAGE=") + c.name});
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.status, 20) << c.name;
  }

  // A folder by the image's name fails like a missing file, with the same message and status.
  std::filesystem::create_directory(path("FOLDER.DSK"));
  BinaryRun folder = run({"DISKIMAGE=FOLDER.DSK"});
  EXPECT_EQ(folder.output, "Unable to open \"FOLDER.DSK\".\n");
  EXPECT_EQ(folder.status, 20);
}

TEST_F(EndToEnd, AVtocWrongInEveryFieldIsReportedInFull) {
  DiskBuilder disk = oneFileDisk();
  // The release and the three size fields are each wrong, and the output expects a line for every
  // one, so the checks do not stop at the first failure; the volume number is only reported.
  VtocFields vtoc;
  vtoc.dosRelease = 5;
  vtoc.volumeNumber = 1;
  vtoc.tracksPerDisk = 40;
  vtoc.sectorsPerTrack = 13;
  vtoc.bytesPerSector = 1;
  disk.setVtoc(vtoc);
  write("BAD.DSK", disk.bytes());

  BinaryRun result = run({"VERBOSE", "DISKIMAGE=BAD.DSK"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(afterBannerFirstLine(result.output),
            banner("BAD.DSK") +
                "Opening disk image file...\n"
                "Reading disk image file into memory...\n"
                "DOS version 5 isn't 3 or 4.\n"
                "Disk volume #1.\n"
                "The VTOC claims 40 tracks per disk, it needs to be 35.\n"
                "The VTOC claims 13 sectors per track, it needs to be 16.\n"
                "The VTOC claims 1 bytes per sector, it needs to be 256.\n"
                "This doesn't appear to be an Apple DOS 3.3 format disk.\n");
}

TEST_F(EndToEnd, AVerboseRunOnAGoodDiskTellsEveryStepAndEndsWithDone) {
  std::filesystem::create_directory(path("disks"));
  // The image sits in a subfolder, so the banner and the open use the path as given.
  write("disks/GAMES.DSK", oneFileDisk().bytes());
  // $11/F is track 17, sector 15; 122 is how many track/sector pairs one 256-byte list sector
  // holds after its 12-byte head, (256 - 12) / 2.
  std::string expected = banner("disks/GAMES.DSK") +
                         "Opening disk image file...\n"
                         "Reading disk image file into memory...\n"
                         "Disk volume #254.\n"
                         "Now doing directory sector $11/F:\n"
                         "\n"
                         "Fixed file name is \"NOTE\".\n"
                         "Processing track/sector list at $12/F:\n"
                         "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
                         "Track/sector list reduced from 122 sector entries to 1.\n"
                         "Sectors used by file: $12/E\n"
                         "Not writing \"NOTE\".\n" +
                         kNoteListing;
  // The rest of the catalog chain, 17/14 down to 17/1, then its end.
  for (const char* sector : {"E", "D", "C", "B", "A", "9", "8", "7", "6", "5", "4", "3", "2", "1"}) {
    expected += std::string("Now doing directory sector $11/") + sector + ":\n";
  }
  // A link to track 0, sector 0 ends the chain, after fifteen catalog sectors in all.
  expected += "Now doing directory sector $00/0:\nDone!\n";

  // The switches come here in the other order than in the test above: their order does not matter.
  BinaryRun result = run({"DISKIMAGE=disks/GAMES.DSK", "VERBOSE"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(afterBannerFirstLine(result.output), expected);
  // A listing only: nothing was written beside the image.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("")), {}), 1);
}

}  // namespace
}  // namespace brackwater::testing
