// The commands (ls, cat, get, extract, check, info) run in this process on
// built disks in a memory file system: what each prints on standard output
// and standard error, what it writes, and its exit status.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/run_driver.h"
#include "compress/sha256.h"
#include "tests/capturing_console.h"
#include "tests/disk_builder.h"
#include "tests/json_checker.h"
#include "tests/memory_file_system.h"
#include "tests/shared_file_system.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::DiskBuilder;

// One command's exit status, with standard output and standard error kept as separate texts so
// each can be checked alone.
struct CommandResult {
  int status = 0;
  std::string output;
  std::string errors;
};

// The argument strings are held by reference for the whole call, so the c_str pointers in argv
// stay valid while runProgram reads them; "brackwater" goes first as the program's own name.
CommandResult run(MemoryFileSystem& files, const std::vector<std::string>& arguments, const Bytes* input = nullptr,
                  int cores = 1) {
  std::vector<const char*> argv{"brackwater"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CapturingConsole output;
  CapturingConsole errors;
  std::mutex mutex;
  CommandExtras extras;
  extras.cores = cores;
  // Each caller gets its own SharedFileSystem over the one memory file system and one mutex, so
  // runs with several cores see and change the same files under the lock.
  extras.makeFiles = [&]() -> std::unique_ptr<FileSystem> {
    return std::make_unique<testing::SharedFileSystem>(files, mutex);
  };
  // With no input given the reader fails with "Bad file descriptor", the reason
  // StandardInputIsReadAsAnImage expects in its error line.
  extras.readStandardInput = [input](Bytes& bytes, std::string& reason) {
    if (input == nullptr) {
      reason = "Bad file descriptor";
      return false;
    }
    bytes = *input;
    return true;
  };
  int status = runProgram(static_cast<int>(argv.size()), argv.data(), output, files, &errors, &extras);
  return {status, output.text(), errors.text()};
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Contents of HELLO, which cat must give back exactly as stored.
const Bytes kProgram = {0x0A, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x00, 0x00, 0x00};
// Six bytes stored as CODE at $0300; ls -l shows 6 and cat returns these bytes without the address
// and length.
const Bytes kMachineCode = {0xA9, 0x01, 0x8D, 0x00, 0xC0, 0x60};

// A DOS 3.3 disk of one file of each kind, and a random-access text file
// whose second record lies past a zero-padded first one.
Bytes gamesDisk() {
  DiskBuilder disk;
  // HELLO is the only file added with the final flag set, and the only one the long listing marks
  // with '*'.
  disk.addFile("HELLO", 0x02, DiskBuilder::basicContents(kProgram), true);
  disk.addFile("CODE", 0x04, DiskBuilder::binaryContents(0x0300, kMachineCode));
  disk.addFile("README", 0x00, DiskBuilder::textContents("LINE ONE\nLINE TWO\n"));
  Bytes records = DiskBuilder::textContents("FIRST\n");
  // The first record is zero-padded to 256 bytes so the second starts in the next sector; cat
  // expects the whole, padded to 512.
  records.resize(256, 0);
  Bytes second = DiskBuilder::textContents("SECOND\n");
  records.insert(records.end(), second.begin(), second.end());
  disk.addFile("RECORDS", 0x00, records);
  return disk.bytes();
}

Bytes prodosDisk() {
  using namespace testing::prodos;
  // A 280-block volume with NOTES at the root and DEEP, type $06 aux $2000, inside SUB, so paths
  // and name lookups below the root are covered.
  VolumeLayout layout = volume("WORK", 280, {file("NOTES", bytesOf("ABC"), 0x04),
                                             directory("SUB", {file("DEEP", bytesOf("DEEPDATA"), 0x06, 0x2000)})});
  return buildVolume(layout).image;
}

MemoryFileSystem filesWithDisks() {
  MemoryFileSystem files;
  files.addFile("GAMES.DSK", gamesDisk());
  files.addFile("WORK.PO", prodosDisk());
  // Not a disk, for the paths where an image cannot be read or a folder cannot be made.
  files.addFile("NOTES.TXT", bytesOf("not a disk"));
  return files;
}

TEST(Commands, ListShowsHeadingNamesAndCount) {
  MemoryFileSystem files = filesWithDisks();
  CommandResult listed = run(files, {"ls", "GAMES.DSK"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.errors, "");
  EXPECT_EQ(listed.output,
            "GAMES.DSK: DOS 3.3 volume 254 (DOS-order dump), 487 sectors free\n"
            "HELLO\nCODE\nREADME\nRECORDS\n4 files\n")
      << listed.output;

  // Long form: lock, type, aux type, the length as written, no date on DOS.
  CommandResult long_ = run(files, {"ls", "-l", "GAMES.DSK"});
  // The leading '*' goes with HELLO, the only file added with the final flag set; CODE's aux type
  // comes from its load address $0300.
  EXPECT_NE(long_.output.find("*A                 11  -                 HELLO\n"), std::string::npos) << long_.output;
  EXPECT_NE(long_.output.find(" B    $0300         6  -                 CODE\n"), std::string::npos) << long_.output;

  // ProDOS: paths from the volume root, folders counted apart.
  CommandResult prodos = run(files, {"ls", "WORK.PO"});
  // The free-space text is taken from the output itself, between "), " and the first newline, so
  // only the rest of the line and the listing are fixed by the test.
  EXPECT_EQ(prodos.output,
            "WORK.PO: ProDOS volume /WORK (ProDOS-order dump), " +
                prodos.output.substr(prodos.output.find("), ") + 3, prodos.output.find('\n') - prodos.output.find("), ") - 3) +
                "\nNOTES\nSUB/\nSUB/DEEP\n2 files, 1 folder\n");

  // A line of nothing but files is taken as ls of them, two images apart by a blank line.
  CommandResult implicit = run(files, {"GAMES.DSK", "WORK.PO"});
  EXPECT_EQ(implicit.status, 0);
  // Listing both images without "ls" must equal the two single listings joined by one blank line.
  EXPECT_EQ(implicit.output, listed.output + "\n" + prodos.output);
}

TEST(Commands, CatWritesTheDataAsTheFileSystemHoldsIt) {
  MemoryFileSystem files = filesWithDisks();
  struct Case {
    std::vector<std::string> arguments;
    Bytes expected;
  };
  Bytes records = DiskBuilder::textContents("FIRST\n");
  records.resize(256, 0);
  Bytes second = DiskBuilder::textContents("SECOND\n");
  records.insert(records.end(), second.begin(), second.end());
  records.resize(512, 0);
  // "code" finds CODE and "DEEP" finds SUB/DEEP, so names match without regard to case and without
  // a folder path.
  const std::vector<Case> cases = {
      {{"cat", "GAMES.DSK", "code"}, kMachineCode},  // no address and length
      {{"cat", "GAMES.DSK", "HELLO"}, kProgram},     // no length word
      {{"cat", "GAMES.DSK", "README"}, DiskBuilder::textContents("LINE ONE\nLINE TWO\n")},
      {{"cat", "GAMES.DSK", "RECORDS"}, records},  // every record
      {{"cat", "--export", "GAMES.DSK", "README"}, bytesOf("LINE ONE\nLINE TWO\n")},
      {{"cat", "WORK.PO", "sub/deep"}, bytesOf("DEEPDATA")},
      {{"cat", "WORK.PO", "DEEP"}, bytesOf("DEEPDATA")},
  };
  for (const Case& c : cases) {
    CommandResult result = run(files, c.arguments);
    EXPECT_EQ(result.status, 0) << c.arguments[2] << result.errors;
    EXPECT_EQ(result.output, text(c.expected)) << c.arguments[2];
    EXPECT_EQ(result.errors, "") << c.arguments[2];
  }
  // A name with no match prints nothing on standard output, one line on standard error and gives
  // status 1.
  CommandResult missing = run(files, {"cat", "GAMES.DSK", "NOTHING"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors, "brackwater: GAMES.DSK: no file matches \"NOTHING\"\n");
}

TEST(Commands, GetAndExtractWriteIntoFoldersTheyMake) {
  MemoryFileSystem files = filesWithDisks();
  // "c*" matches CODE but not HELLO, and "readme" matches README; NONE matching nothing makes the
  // status 1 although the others are written.
  CommandResult got = run(files, {"get", "-o", "out/games", "GAMES.DSK", "c*", "readme", "NONE"});
  EXPECT_EQ(got.status, 1);  // one name matched nothing; the rest were written
  EXPECT_EQ(got.errors, "brackwater: GAMES.DSK: no file matches \"NONE\"\n");
  EXPECT_EQ(files.file("out/games/CODE"), kMachineCode);
  EXPECT_EQ(files.file("out/games/README"), DiskBuilder::textContents("LINE ONE\nLINE TWO\n"));
  EXPECT_FALSE(files.exists("out/games/HELLO"));

  // The value may follow "-o" directly; with --types the name carries type $06 and aux $0300.
  CommandResult typed = run(files, {"get", "--types", "-oout", "GAMES.DSK", "CODE", "WORK.PO"});
  EXPECT_TRUE(files.exists("out/CODE#060300")) << typed.errors;

  // Each image goes to a folder named after it without its suffix, keeping its own folders below
  // that.
  CommandResult extracted = run(files, {"extract", "-o", "all", "GAMES.DSK", "WORK.PO"});
  EXPECT_EQ(extracted.status, 0) << extracted.errors;
  EXPECT_EQ(extracted.output, "");
  EXPECT_EQ(files.file("all/GAMES/HELLO"), kProgram);
  EXPECT_EQ(files.file("all/WORK/SUB/DEEP"), bytesOf("DEEPDATA"));

  // A folder that cannot be made: one line with the host's reason, status 1.
  CommandResult refused = run(files, {"extract", "-o", "NOTES.TXT/x", "GAMES.DSK"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors.find("brackwater: GAMES.DSK: cannot make the folder \"NOTES.TXT/x\""), 0u)
      << refused.errors;
  EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1);
}

TEST(Commands, UsageErrorsNameTheOptionAndSuggestHelp) {
  MemoryFileSystem files = filesWithDisks();
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  // Each case must give status 2, nothing on standard output, its first line and a hint naming the
  // command from arguments[0].
  const std::vector<Case> cases = {
      {{"ls"}, "brackwater ls: needs at least one image"},
      {{"ls", "-x", "GAMES.DSK"}, "brackwater ls: unknown option '-x'"},
      {{"ls", "--types", "GAMES.DSK"}, "brackwater ls: unknown option '--types'"},
      {{"ls", "-j", "0", "GAMES.DSK"}, "brackwater ls: option '-j' needs a whole number from 1, not '0'"},
      {{"ls", "GAMES.DSK", "-j"}, "brackwater ls: option '-j' needs a value"},
      {{"cat", "GAMES.DSK"}, "brackwater cat: needs an image and a file name"},
      {{"get", "-o"}, "brackwater get: option '-o' needs a value"},
      {{"help", "nothing"}, "brackwater help: no command 'nothing'"},
  };
  for (const Case& c : cases) {
    CommandResult result = run(files, c.arguments);
    EXPECT_EQ(result.status, 2) << c.firstLine;
    EXPECT_EQ(result.output, "") << c.firstLine;
    EXPECT_EQ(result.errors, c.firstLine + "\nTry 'brackwater " + c.arguments[0] + " --help'.\n");
  }
  // --help writes the usage to standard output with status 0.
  CommandResult help = run(files, {"get", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.find("Usage: brackwater get"), 0u);
  CommandResult version = run(files, {"info", "--version"});
  EXPECT_EQ(version.output.find("brackwater "), 0u);
}

TEST(Commands, ImagesThatFailAreReportedOnStandardErrorAndTheRestRead) {
  MemoryFileSystem files = filesWithDisks();
  // Missing and unreadable images each get an error line and make the status 1, while GAMES.DSK is
  // still listed, first in the output.
  CommandResult result = run(files, {"ls", "MISSING.DSK", "NOTES.TXT", "GAMES.DSK"});
  EXPECT_EQ(result.status, 1);
  // No blank line before the first image that prints anything.
  EXPECT_EQ(result.output.find("GAMES.DSK: DOS 3.3"), 0u);
  EXPECT_NE(result.errors.find("brackwater: MISSING.DSK: Unable to open \"MISSING.DSK\""), std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("brackwater: NOTES.TXT: "), std::string::npos);
}

TEST(Commands, FoldersAreReadRecursivelyInNameOrder) {
  MemoryFileSystem files;
  files.addDirectory("lib");
  files.addDirectory("lib/b");
  files.addFile("lib/c.po", prodosDisk());
  files.addFile("lib/b/Z.DSK", gamesDisk());
  files.addFile("lib/A.DSK", gamesDisk());
  // Expected order is A.DSK, then b/Z.DSK, then c.po: files and folders together by name, each
  // image after a blank line.
  CommandResult listed = run(files, {"ls", "-r", "lib"});
  EXPECT_EQ(listed.status, 0) << listed.errors;
  std::size_t a = listed.output.find("lib/A.DSK: ");
  std::size_t z = listed.output.find("\n\nlib/b/Z.DSK: ");
  std::size_t c = listed.output.find("\n\nlib/c.po: ");
  EXPECT_TRUE(a == 0 && z != std::string::npos && c != std::string::npos && z < c) << listed.output;

  // Without -r a folder is refused with status 1 and a hint to use -r.
  CommandResult folder = run(files, {"ls", "lib"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.errors, "brackwater: lib: is a folder (use -r to read the images in it)\n");
}

// DOS's own reading: the catalog ends at the first entry never used,
// dividers are listed as such, and track/sector lists go in chain order.
TEST(Commands, DosIsReadAsDosReadsIt) {
  DiskBuilder disk;
  disk.addFile("HELLO", 0x02, DiskBuilder::basicContents(kProgram));
  // 123 sectors, each filled with its own number plus 1, so any sector read out of place shows in
  // the data; BIG needs a second track/sector list.
  Bytes big(123 * 256);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i / 256 + 1);
  testing::FileHandle bigFile = disk.addFile("BIG", 0x08, big);
  testing::FileHandle hidden = disk.addFile("HIDDEN", 0x00, DiskBuilder::textContents("AFTER THE END\n"));
  // The second list says it starts at sector 500 of the file; it is the second in the chain.
  disk.setByte(testing::sectorOffset(bigFile.listSectors[1]) + 5, 500 & 0xFF);
  disk.setByte(testing::sectorOffset(bigFile.listSectors[1]) + 6, 500 >> 8);
  testing::EntryFields divider;
  divider.firstList = {0x40, 0};
  divider.name = "----------";
  // The divider takes slot 2 of HIDDEN's catalog sector and HIDDEN is written again at slot 4 with
  // nothing at slot 3, so a listing that stops at the first unused entry shows the divider and not
  // HIDDEN.
  disk.writeEntry(hidden.catalogSector, 2, divider);
  testing::EntryFields after;
  after.firstList = hidden.listSectors[0];
  after.name = "HIDDEN";
  after.sectorCount = hidden.sectorCount;
  disk.writeEntry(hidden.catalogSector, 4, after);
  MemoryFileSystem files;
  files.addFile("D.DSK", disk.bytes());

  CommandResult listed = run(files, {"ls", "D.DSK"});
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.output.substr(listed.output.find('\n') + 1),
            "HELLO\nBIG\n----------  (catalog divider)\n2 files, 1 catalog divider\n");
  // The contradiction is reported on standard error while the listing still succeeds with status
  // 0.
  EXPECT_EQ(listed.errors,
            "brackwater: D.DSK: the track/sector lists of \"BIG\" contradict their places in the chain; they are "
            "read in chain order.\n");
  // --deleted reads past the end of the catalog, which brings HIDDEN into the listing.
  CommandResult everything = run(files, {"ls", "--deleted", "D.DSK"});
  EXPECT_NE(everything.output.find("\nHIDDEN\n"), std::string::npos) << everything.output;

  CommandResult data = run(files, {"cat", "D.DSK", "BIG"});
  // Read in chain order, BIG comes back byte for byte despite the offset of 500 written into its
  // second list.
  EXPECT_TRUE(data.output == text(big)) << data.output.size() << " bytes";
  CommandResult extracted = run(files, {"extract", "-o", "out", "D.DSK"});
  EXPECT_EQ(extracted.status, 0) << extracted.errors;
  EXPECT_TRUE(files.exists("out/BIG") && files.exists("out/HELLO"));
  // Neither the divider nor the entry past the catalog's end is written as a file.
  EXPECT_FALSE(files.exists("out/----------") || files.exists("out/HIDDEN"));

  // The keywords keep their own rules: the list placed by its offset, the entry after the end listed.
  CommandResult keywords = run(files, {"DISKIMAGE=D.DSK", "KEEPGOING"});
  EXPECT_NE(keywords.output.find("HIDDEN"), std::string::npos) << keywords.output;
}

TEST(Commands, StandardInputIsReadAsAnImage) {
  MemoryFileSystem files;
  Bytes disk = gamesDisk();
  // "-" stands for standard input, which is shown as "(standard input)" in the heading.
  CommandResult listed = run(files, {"ls", "-"}, &disk);
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.output.find("(standard input): DOS 3.3 volume 254"), 0u) << listed.output;
  CommandResult data = run(files, {"cat", "-", "CODE"}, &disk);
  EXPECT_EQ(data.output, text(kMachineCode));
  // With no input given the reader fails and its reason is put in the one error line.
  CommandResult unreadable = run(files, {"ls", "-"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.errors, "brackwater: (standard input): cannot be read: Bad file descriptor\n");
}

TEST(Commands, CheckAndInfo) {
  MemoryFileSystem files = filesWithDisks();
  DiskBuilder damaged;
  damaged.addFile("LOST", 0x04, DiskBuilder::binaryContents(0x2000, kMachineCode));
  // Every sector marked free in the VTOC's bitmap, the file's too.
  for (std::size_t track = 0; track < 35; ++track) {
    damaged.setByte(testing::sectorOffset({17, 0}) + 0x38 + 4 * track, 0xFF);
    damaged.setByte(testing::sectorOffset({17, 0}) + 0x38 + 4 * track + 1, 0xFF);
  }
  files.addFile("DAMAGED.DSK", damaged.bytes());

  CommandResult clean = run(files, {"check", "GAMES.DSK"});
  EXPECT_EQ(clean.status, 0) << clean.output << clean.errors;
  CommandResult problems = run(files, {"check", "DAMAGED.DSK"});
  EXPECT_EQ(problems.status, 1) << problems.output;
  // An image that cannot be read gives status 2, above the 1 that problems found in a readable
  // image give.
  CommandResult unreadable = run(files, {"check", "NOTES.TXT", "GAMES.DSK"});
  EXPECT_EQ(unreadable.status, 2);

  CommandResult info = run(files, {"info", "GAMES.DSK"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.output,
            "GAMES.DSK\n  container: DOS-order dump\n  sector order: DOS order\n  file system: DOS 3.3\n"
            "  geometry: 35 tracks of 16 sectors\n  volume: 254\n  sectors: 560, 487 free\n  files: 4\n"
            "  unreadable sectors: 0\n");
}

TEST(Commands, JsonLinesWithHashesInInputOrderWhateverTheJobs) {
  MemoryFileSystem files = filesWithDisks();
  std::vector<std::string> arguments = {"ls", "--json", "--hash"};
  // Six images alternating GAMES.DSK and WORK.PO, then one that is not an image, so ordering
  // across jobs can show.
  for (int i = 0; i < 6; ++i) arguments.push_back(i % 2 == 0 ? "GAMES.DSK" : "WORK.PO");
  arguments.push_back("NOTES.TXT");
  std::vector<std::string> one = arguments;
  one.insert(one.begin() + 1, {"-j", "1"});
  CommandResult serial = run(files, one);
  // Three cores must give exactly the bytes of one job: the same lines in the same order and the
  // same errors.
  CommandResult parallel = run(files, arguments, nullptr, 3);
  EXPECT_EQ(serial.output, parallel.output);
  EXPECT_EQ(serial.errors, parallel.errors);
  EXPECT_EQ(serial.status, 1);  // NOTES.TXT is no image

  std::vector<std::string> lines;
  for (std::size_t at = 0; at < serial.output.size();) {
    std::size_t end = serial.output.find('\n', at);
    lines.push_back(serial.output.substr(at, end - at));
    at = end + 1;
  }
  // One line for each of the seven arguments, NOTES.TXT included.
  ASSERT_EQ(lines.size(), 7u);
  for (const std::string& line : lines) {
    std::string error;
    EXPECT_TRUE(testing::isOneLineJsonDocument(line + "\n", &error)) << error;
  }
  std::optional<testing::JsonValue> first = testing::parseJson(lines[0]);
  ASSERT_TRUE(first);
  // CODE was the second file added, so it is entry 1 of the first image.
  const testing::JsonValue& code = first->at("entries").at(1);
  EXPECT_EQ(code.at("name").text, "CODE");
  Sha256 hasher;
  // Hashed over the six bytes alone, so the hash covers the data without the address and length.
  hasher.update(kMachineCode);
  EXPECT_EQ(code.at("sha256").text, sha256Hex(hasher.finish()));
  // ls writes nothing, so no entry names an output.
  EXPECT_EQ(code.find("output"), nullptr);
}

}  // namespace
}  // namespace brackwater
