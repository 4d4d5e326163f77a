/*
 * Tests runProgram end to end against files held in memory: the usage text, how a leading '?' is
 * taken, the verbose banner and closing line, the exit status of each kind of volume failure,
 * over-long input refused before any file is opened, and KEEPTYPES output names.
 * WatchingFileSystem wraps a MemoryFileSystem and counts open attempts, removals and streams still
 * alive, so a test can check what a run touched and that it closed it. markVersionLine puts a
 * fixed mark in place of the version line so whole outputs compare exactly. Disks come from
 * DiskBuilder, and most runs go through runBrackwater, which returns the output text and the
 * status.
 */
#include "app/run_driver.h"
#include "app/usage_text.h"

#include <gtest/gtest.h>

#include "tests/capturing_console.h"

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::runBrackwater;
using testing::RunResult;

// The usage text as the program's users know it; the revision identifier at
// the end of the version line is checked by its shape.
const std::string kVersionLineMark = "<version line>";
// The whole expected usage text, with the mark where the version line stands. The keywords added
// later come from kNewerKeywordsText itself, so only the older part is fixed here.
const std::string kUsageWithMark =
    "Brackwater is a utility for extracting all files from an Apple II\n"
    "DOS 3.3 disk image file (like the kinds made from ADT the Apple Disk\n"
    "Transfer utility).  The files are written to the current directory,\n"
    "using the name from the disk's catalog, with illegal characters\n"
    "replaced.  By default, a comment is attached to each file with its\n"
    "catalog listing plus secret info (file length, start address).\n"
    "\n" +
    kVersionLineMark +
    "\n"
    "\n"
    "DISKIMAGE=[FileName.DSK] is the required path name to the disk image file\n"
    "from an Apple II DOS 3.3 disk (256 bytes per sector, 16 sectors per\n"
    "track, 35 tracks) and is 143360 bytes long.\n"
    "\n"
    "DUMPFILES is the required switch to create disk files.\n"
    "\n"
    "PRINTSHOP will create an IBM Old Printshop Library Pair using\n"
    "A Best Guess of Printshop Images Only.\n"
    "\n"
    "HIRES will extract Apple II BSaved HIRES Graphics Images.\n"
    "A Best Guess of HIRES Images Only based on size and filetype.\n"
    "\n"
    "NAMEPREFIX=[DiskFilePrefix] prefixes the created disk file names.\n"
    "\n"
    "DROPHEADER is a switch which if present, leaves out the header info\n"
    "in binary files.  Otherwise, binary files will have a 4 byte header\n"
    "containing address low/high bytes followed by length low/high.  Text\n"
    "and other file types aren't affected by this switch.\n"
    "\n"
    "KEEPTAIL is a switch which when present, includes the garbage past\n"
    "the end of the file (end of file determined by the header for binary\n"
    "files and BASIC files, or first NUL in text files).  This is useful\n"
    "for random access text files used in databases, where the file contains\n"
    "NUL characters for fixed length record padding.  Yes, the code does\n"
    "handle sparse files, filling in the non-existent sectors with zeroes.\n"
    "\n"
    "CONVERTTEXT when present switches on conversion of text files from\n"
    "Apple II format into text file format (high bit set to zero and\n"
    "carriage return characters turned into line feeds).\n"
    "\n"
    "TEXTFILESONLY makes the dumpfile feature only dump text files,\n"
    "skipping over all other file types.\n"
    "\n"
    "NOCOMMENT specify this switch if you don't want to have comments\n"
    "attached to the files.  The default is to have comments, with the\n"
    "comment text being much like an Apple II catalog listing.\n"
    "\n"
    "VERBOSE switches on debug messages and extra status info etc.\n"
    "\n"
    "\n" +
    std::string(kNewerKeywordsText);

// Replaces the version line, once its shape is checked, by the mark above.
std::string markVersionLine(std::string output) {
  // Matches "$VER: Brackwater 1.1 (", one or more characters that are neither parentheses nor line
  // breaks, then ")" and a line break. The match is replaced, line break included, by the mark and
  // a line break of its own.
  static const std::regex versionLine("\\$VER: Brackwater 1\\.1 \\([^()\n]+\\)\n");
  std::smatch found;
  // With no line of that shape the output comes back unchanged, so a comparison with
  // kUsageWithMark then fails. That failure is how the shape gets checked. Only the first match is
  // replaced.
  if (!std::regex_search(output, found, versionLine)) return output;
  return output.replace(static_cast<std::size_t>(found.position(0)), static_cast<std::size_t>(found.length(0)),
                        kVersionLineMark + "\n");
}

// A file system that counts what the run does to the files and how many of
// its streams are still open.
class WatchingFileSystem final : public FileSystem {
 public:
  // Keeps a reference only, so `files` must outlive this object and every stream it hands out.
  explicit WatchingFileSystem(MemoryFileSystem& files) : files_(files) {}

  // Counts calls to openForReading, openForWriting and createBeside, each counted after the
  // wrapped call returns, whether or not it opened anything. `removed` counts removeFile calls.
  // `openNow` is the number of wrapped streams still alive.
  int openAttempts = 0;  // successful or not
  int removed = 0;
  int openNow = 0;

  std::unique_ptr<InputFile> openForReading(const char* path) override {
    std::unique_ptr<InputFile> file = files_.openForReading(path);
    ++openAttempts;
    if (!file) return nullptr;
    // Only a stream that really opened gets wrapped, so a failed open adds to openAttempts but
    // never to openNow.
    return std::make_unique<WatchedInput>(std::move(file), openNow);
  }
  std::unique_ptr<OutputFile> openForWriting(const char* path, WriteMode mode) override {
    std::unique_ptr<OutputFile> file = files_.openForWriting(path, mode);
    ++openAttempts;
    if (!file) return nullptr;
    return std::make_unique<WatchedOutput>(std::move(file), openNow);
  }
  void removeFile(const char* path) override {
    ++removed;
    files_.removeFile(path);
  }
  // These calls pass straight through and are not counted: identify, fileSize, truncateFile,
  // makeFolder, moveOver and lastError.
  std::optional<FileIdentity> identify(const char* path) override { return files_.identify(path); }
  std::optional<std::uint64_t> fileSize(const char* path) override { return files_.fileSize(path); }
  bool truncateFile(const char* path, std::uint64_t size) override { return files_.truncateFile(path, size); }
  bool makeFolder(const char* path) override { return files_.makeFolder(path); }
  // Counts as an open attempt because it hands back a stream for writing, which is wrapped like
  // any other.
  std::unique_ptr<OutputFile> createBeside(const char* finalPath, std::string& temporaryPath) override {
    std::unique_ptr<OutputFile> file = files_.createBeside(finalPath, temporaryPath);
    ++openAttempts;
    if (!file) return nullptr;
    return std::make_unique<WatchedOutput>(std::move(file), openNow);
  }
  bool moveOver(const char* temporaryPath, const char* finalPath) override {
    return files_.moveOver(temporaryPath, finalPath);
  }
  std::string_view lastError() const override { return files_.lastError(); }

 private:
  // Raises the shared count when built and lowers it when destroyed. openNow is back at 0 only
  // once every stream the run received has been destroyed. The count is held by reference, so the
  // file system must outlive its streams.
  class WatchedInput final : public InputFile {
   public:
    WatchedInput(std::unique_ptr<InputFile> file, int& openNow) : file_(std::move(file)), openNow_(openNow) {
      ++openNow_;
    }
    ~WatchedInput() override { --openNow_; }
    bool seekToEnd() override { return file_->seekToEnd(); }
    std::optional<std::int64_t> tell() override { return file_->tell(); }
    bool seekToStart() override { return file_->seekToStart(); }
    std::size_t read(std::uint8_t* into, std::size_t size) override { return file_->read(into, size); }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
      return file_->readAt(offset, into, size);
    }
    std::optional<FileIdentity> identity() const override { return file_->identity(); }

   private:
    std::unique_ptr<InputFile> file_;
    int& openNow_;
  };
  class WatchedOutput final : public OutputFile {
   public:
    WatchedOutput(std::unique_ptr<OutputFile> file, int& openNow) : file_(std::move(file)), openNow_(openNow) {
      ++openNow_;
    }
    ~WatchedOutput() override { --openNow_; }
    std::size_t write(const std::uint8_t* data, std::size_t size) override { return file_->write(data, size); }
    bool finish() override { return file_->finish(); }

   private:
    std::unique_ptr<OutputFile> file_;
    int& openNow_;
  };

  MemoryFileSystem& files_;
};

// Prints an option list in googletest's form, so a failing case names its options.
std::string shown(const std::vector<std::string>& options) { return ::testing::PrintToString(options); }

// A good disk whose catalog holds no file: a quiet run prints nothing.
MemoryFileSystem::Bytes emptyDisk() { return DiskBuilder().bytes(); }

// A count of 0 (nothing at all) and a count of 1 (only the program's path) both print the usage
// text alone, end with kExitUsage and open no file.
TEST(RunProgram, WithoutOptionsPrintsTheUsageTextOnly) {
  const char* arguments[] = {"brackwater", nullptr};
  for (int count : {0, 1}) {
    MemoryFileSystem memory;
    WatchingFileSystem files(memory);
    CapturingConsole console;
    EXPECT_EQ(runProgram(count, arguments, console, files), kExitUsage) << count;
    EXPECT_EQ(markVersionLine(console.text()), kUsageWithMark) << count;
    EXPECT_EQ(files.openAttempts, 0);
  }
}

// A '?' asks for the usage text only when it is the first character of the first option.
// "?DISKIMAGE=GOOD.DSK" is not read as an image name, so "need a name" follows. "?x" before a good
// name prints the usage and then runs quietly with success. A '?' after the image name, after an
// empty first option, or after a leading space prints no usage at all.
TEST(RunProgram, PrintsTheUsageTextOnlyForAQuestionMarkOpeningTheFirstOption) {
  struct Case {
    std::vector<std::string> options;
    bool usage;
    std::string afterUsage;
    int status;
  };
  const std::string needName = "Need a longer disk image file name.\n";
  const Case cases[] = {
      {{"?"}, true, needName, kExitUsage},
      {{"?DISKIMAGE=GOOD.DSK"}, true, needName, kExitUsage},
      {{"?x", "DISKIMAGE=GOOD.DSK"}, true, "", kExitSuccess},
      {{"?", "DISKIMAGE=MISSING.DSK"}, true, "Unable to open \"MISSING.DSK\".\n", kExitVolumeFailed},
      {{"DISKIMAGE=GOOD.DSK", "?"}, false, "", kExitSuccess},
      {{"DISKIMAGE=GOOD.DSK", "?", "?x"}, false, "", kExitSuccess},
      {{"", "?"}, false, needName, kExitUsage},
      {{" ?"}, false, needName, kExitUsage},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.addFile("GOOD.DSK", emptyDisk());
    RunResult result = runBrackwater(files, c.options);
    // The usage text when the case asks for it, then whatever the case expects after it.
    std::string expected = (c.usage ? kUsageWithMark : std::string()) + c.afterUsage;
    EXPECT_EQ(markVersionLine(result.output), expected) << shown(c.options);
    EXPECT_EQ(result.status, c.status) << shown(c.options);
  }
}

// rfind with position 0 checks that the rest of the output begins with the banner. The volume line
// shows that the disk was read, and the run ends with the walk of the one catalog sector and then
// "Done!".
TEST(RunProgram, AVerboseRunAfterTheUsageTextPrintsTheBannerNextAndEndsWithDone) {
  MemoryFileSystem files;
  files.addFile("GOOD.DSK", emptyDisk());
  RunResult result = runBrackwater(files, {"?", "VERBOSE", "DISKIMAGE=GOOD.DSK"});
  EXPECT_EQ(result.status, kExitSuccess);
  std::string output = markVersionLine(result.output);
  ASSERT_EQ(output.substr(0, kUsageWithMark.size()), kUsageWithMark);
  std::string rest = output.substr(kUsageWithMark.size());
  EXPECT_EQ(rest.rfind("Brackwater compiled on ", 0), 0u) << rest;
  EXPECT_NE(rest.find("Disk volume #254.\n"), std::string::npos) << rest;
  EXPECT_TRUE(rest.ends_with("Now doing directory sector $00/0:\nDone!\n")) << rest;
}

// A VTOC giving DOS release 2, which the run refuses, as the table below expects kExitVolumeFailed
// for it.
DiskBuilder diskWithBadVtoc() {
  DiskBuilder disk;
  testing::VtocFields vtoc;
  vtoc.dosRelease = 2;
  disk.setVtoc(vtoc);
  return disk;
}

// A text entry whose track/sector list is said to start at track 40. That lies beyond the 35
// tracks the usage text names, so the run fails.
DiskBuilder diskWithListOffTheDisk() {
  DiskBuilder disk;
  testing::EntryFields entry;
  entry.firstList = {40, 0};
  entry.type = testing::kTypeText;
  entry.name = "LOST";
  entry.sectorCount = 2;
  disk.writeEntry(testing::kFirstCatalogSector, 0, entry);
  return disk;
}

TEST(RunProgram, EndsWithTheStatusOfTheVolumeRunAndClosesWhatItOpened) {
  struct Case {
    const char* name;
    std::optional<MemoryFileSystem::Bytes> image;  // nothing: no such file
    int status;
  };
  // One byte short of a whole image: 143359 bytes where the usage text names 143360.
  MemoryFileSystem::Bytes oneShort = emptyDisk();
  oneShort.pop_back();
  const Case cases[] = {
      {"good disk", emptyDisk(), kExitSuccess},
      {"missing image", std::nullopt, kExitVolumeFailed},
      {"one byte short", oneShort, kExitVolumeFailed},
      {"bad VTOC", diskWithBadVtoc().bytes(), kExitVolumeFailed},
      {"list off the disk", diskWithListOffTheDisk().bytes(), kExitVolumeFailed},
  };
  // Each case runs once quietly and once with VERBOSE. Whatever happens there is exactly one open
  // attempt, the image, even when it is missing. No stream is left open. "Done!" ends the output
  // only for a verbose success, and a quiet success prints nothing.
  for (const Case& c : cases) {
    for (bool verbose : {false, true}) {
      MemoryFileSystem memory;
      if (c.image) memory.addFile("DISK.DSK", *c.image);
      WatchingFileSystem files(memory);
      std::vector<std::string> options = {"DISKIMAGE=DISK.DSK"};
      if (verbose) options.push_back("VERBOSE");
      RunResult result = runBrackwater(files, options);
      EXPECT_EQ(result.status, c.status) << c.name;
      EXPECT_EQ(files.openNow, 0) << c.name;
      EXPECT_EQ(files.openAttempts, 1) << c.name;
      bool done = result.output.ends_with("\nDone!\n");
      EXPECT_EQ(done, verbose && c.status == kExitSuccess) << c.name << (verbose ? " verbose" : "");
      if (!verbose && c.status == kExitSuccess) {
        EXPECT_EQ(result.output, "") << c.name;
      }
    }
  }
}

// The option "DISKIMAGE=" plus 250 letters is 260 characters, and the value "=" plus 256 letters
// is 257 characters. Each is refused with kExitUsage, even when a '?' comes first. No file is
// opened or removed, and the two side files stay.
TEST(RunProgram, OverLongInputEndsTheRunBeforeAnyFileIsTouched) {
  const std::string longOption = "DISKIMAGE=" + std::string(250, 'a');
  const std::string longValue = "=" + std::string(256, 'a');
  const std::vector<std::vector<std::string>> cases = {
      {"PRINTSHOP", "DISKIMAGE=GAMES.DSK", longOption},
      {"PRINTSHOP", longValue, "DISKIMAGE=GAMES.DSK"},
      {"?", "PRINTSHOP", "DISKIMAGE=GAMES.DSK", longValue},
      // An empty image name touches nothing either.
      {"PRINTSHOP", "DISKIMAGE=GAMES.DSK", "DISKIMAGE"},
  };
  for (const std::vector<std::string>& options : cases) {
    MemoryFileSystem memory;
    memory.addFile("GAMES.DSK", emptyDisk());
    memory.addFile("GAMES.nam", {1});
    memory.addFile("GAMES.dat", {2});
    WatchingFileSystem files(memory);
    RunResult result = runBrackwater(files, options);
    EXPECT_EQ(result.status, kExitUsage) << shown(options);
    EXPECT_EQ(files.openAttempts, 0) << shown(options);
    EXPECT_EQ(files.removed, 0) << shown(options);
    EXPECT_EQ(memory.files().size(), 3u) << shown(options);
    EXPECT_TRUE(memory.exists("GAMES.nam") && memory.exists("GAMES.dat")) << shown(options);
  }
}

// Drops each line saying an output name was taken already and another used, so the lines that
// differ between a typed run and an untyped run can be left out of the comparison.
std::string withoutRenames(const std::string& output) {
  static const std::regex renameLine("[^\n]* was already written in this run; [^\n]*\n");
  return std::regex_replace(output, renameLine, "");
}

// KEEPTYPES: every output a run writes ends in its type and aux type, after
// a deleted file's mark, an extension and a "~2"; each holds the file as
// that type has it. The listing is what it is without KEEPTYPES.
TEST(RunProgram, KeepTypesNamesEveryOutputByItsType) {
  using Bytes = std::vector<std::uint8_t>;
  // Different seeds give each file distinct bytes, so each written output can be matched to its
  // entry. The first two CODE entries share type and load address 0x300, so under KEEPTYPES their
  // names collide. The third loads at 0x8000 and gets a name of its own.
  const Bytes program = testing::pattern(40, 1);
  const Bytes code = testing::pattern(30, 2);
  const Bytes picture = testing::pattern(8192, 3);
  const Bytes gone = testing::pattern(20, 4);
  DiskBuilder disk;
  disk.addFile("HELLO", testing::kTypeApplesoft, DiskBuilder::basicContents(program));
  disk.addFile("NOTES", testing::kTypeText, DiskBuilder::textContents("NOTES\n"));
  disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x300, code));
  disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x300, gone));
  disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x8000, code));
  disk.addFile("PIC", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, picture));
  disk.addFile("WORDS", testing::kTypeS, Bytes{1, 2, 3});
  disk.addFile("OLD", testing::kTypeBinary, DiskBuilder::binaryContents(0xBEEF, gone));
  disk.deleteFile("OLD");
  const Bytes image = disk.bytes();
  const Bytes notes = DiskBuilder::textContents("NOTES\n");
  // The S file is expected as one whole 256-byte sector: its three bytes, then zeros.
  Bytes words(256, 0);
  words[0] = 1, words[1] = 2, words[2] = 3;

  struct Case {
    std::vector<std::string> options;
    std::map<std::string, Bytes> written;  // empty bytes: only the name is checked
  };
  const Case cases[] = {
      {{"DUMPFILES", "DELETED"},
       {{"out/HELLO#fc0000", program},
        {"out/NOTES#040000", notes},
        {"out/CODE#060300", code},
        {"out/CODE~2#060300", gone},
        {"out/CODE#068000", code},
        {"out/PIC#062000", picture},
        {"out/WORDS#f20000", words},
        {"out/OLD:deleted#06beef", gone}}},
      {{"HIRES"}, {{"PIC.HIRES#062000", picture}}},
      // A listing, host text or a picture is not the file it came from, and
      // keeps its plain name; a copy carries the type.
      {{"EXPORT"},
       {{"out/HELLO.bas", {}},
        {"out/NOTES.txt", {}},
        {"out/CODE#060300", code},
        {"out/CODE~2#060300", gone},
        {"out/CODE#068000", code},
        {"out/PIC.png", {}},
        {"out/WORDS#f20000", words}}},
  };
  // Each case runs twice on fresh file systems, with the same options, NAMEPREFIX=out/ and an
  // existing out folder. The run without KEEPTYPES supplies the expected listing output, and the
  // run with it is checked.
  for (const Case& c : cases) {
    std::vector<std::string> plain = c.options;
    plain.insert(plain.end(), {"DISKIMAGE=D.DSK", "NAMEPREFIX=out/"});
    std::vector<std::string> typed = plain;
    typed.push_back("KEEPTYPES");
    MemoryFileSystem untyped;
    untyped.addFile("D.DSK", image);
    untyped.addDirectory("out");
    RunResult expected = runBrackwater(untyped, plain);
    MemoryFileSystem files;
    files.addFile("D.DSK", image);
    files.addDirectory("out");
    RunResult result = runBrackwater(files, typed);
    EXPECT_EQ(result.status, kExitSuccess) << shown(typed);
    // Only the lines that name a renamed output differ.
    const std::string renamed = "\"out/CODE#060300\" was already written in this run; writing \"out/CODE~2#060300\" instead.\n";
    EXPECT_EQ(withoutRenames(result.output), withoutRenames(expected.output)) << shown(typed);
    // The rename line appears just when the case expects "CODE~2#060300". The second 0x300 CODE
    // then finds its typed name taken, so it gets "~2" before the type: CODE, then ~2, then #06
    // for the type and 0300 for the aux.
    EXPECT_EQ(result.output.find(renamed) != std::string::npos, c.written.count("out/CODE~2#060300") != 0);
    std::map<std::string, Bytes> written = files.files();
    written.erase("D.DSK");
    // For a name the case lists with empty bytes, the written bytes are cleared so that only the
    // name counts. The map comparison then also proves that no other file was written, the image
    // having been erased first.
    for (auto& [name, bytes] : written) {
      auto wanted = c.written.find(name);
      if (wanted != c.written.end() && wanted->second.empty()) bytes.clear();
    }
    EXPECT_EQ(written, c.written) << shown(typed);
  }
}

}  // namespace
}  // namespace brackwater
