// The file writer: what goes into the output file chunk by chunk, the write
// decision, text conversion, the comment trailer, and the write failures.

#include "extract/raw_exporter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/dos/dos_volume.h"
#include "fs/dos/file_facts.h"
#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/printed_events.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::FileHandle;
using Bytes = std::vector<std::uint8_t>;

// A sector whose every byte differs from its neighbours and from the same
// byte of the other sectors, so any misplaced byte shows.
Bytes pattern(int seed) {
  Bytes bytes(kSectorSize);
  for (std::size_t i = 0; i < kSectorSize; ++i) {
    // Values run from 1 to 250 and are never zero, so zeros in an output can only come from holes
    // or positions past the map. For example, seed 1 at byte 0 gives 1 + 61 % 250 = 62.
    bytes[i] = static_cast<std::uint8_t>(1 + (i * 7 + static_cast<std::size_t>(seed) * 61) % 250);
  }
  return bytes;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

class FileWriterTest : public ::testing::Test {
 protected:
  // Files are written by default and the trailer is left out, so most cases compare the data
  // alone.
  FileWriterTest() {
    settings.dumpFiles = true;
    settings.noComment = true;
  }

  // Read when writeFrom creates the events, so a test sets it before calling write.
  bool verbose = true;  // the run shows its steps

  // Builds the map of `file` and writes it as `plan` says, under the name
  // `outputName`.
  bool write(const FileHandle& file, std::uint8_t type, std::int32_t writeLength, bool skipHeader = false,
             std::string_view outputName = "OUT", std::string_view fixed = "OUT") {
    return writeFrom(file.listSectors.front(), type, writeLength, skipHeader, outputName, fixed);
  }

  // Lets a case start the map from a list sector it wrote itself, rather than from one the builder
  // placed for a file.
  bool writeFrom(SectorRef firstList, std::uint8_t type, std::int32_t writeLength, bool skipHeader = false,
                 std::string_view outputName = "OUT", std::string_view fixed = "OUT") {
    // The image is taken anew on each call so that sectors given to the builder since the last
    // write are seen.
    image_ = disk.diskImage();
    events_ = std::make_unique<testing::PrintedEvents>(verbose);
    EXPECT_TRUE(buildTrackSectorMap(*map_, *image_, events_->renderer, firstList));
    // Cleared after the map is built, so that only the writing's messages are compared.
    events_->console.clear();
    Extraction run{settings, events_->renderer, files, slots};
    DosFileReader reader(*image_, events_->renderer, *map_);
    run.reader = &reader;
    // The entry as the catalog would hold it: the type, "OUT", two sectors.
    entry_.fill(0);
    entry_[2] = type;
    for (std::size_t i = 0; i < 30; ++i) entry_[3 + i] = i < 3 ? static_cast<std::uint8_t>("OUT"[i] | 0x80) : 0xA0;
    entry_[33] = 2;
    FileEntry facts = describeEntry(CatalogEntry(entry_.data()));
    facts.hostName = FileName(fixed);
    facts.opened = true;
    // A map without sectors marks the file as holding no data.
    facts.holdsNoData = map_->isEmpty();
    WritePlan plan;
    plan.outputName << outputName;
    plan.writeLength = writeLength;
    // The skipped header is the 4 bytes that writeChunks also skips.
    plan.skipBytes = skipHeader ? 4 : 0;
    static const RawExporter raw;
    // Going through exportPlanned runs the write decision and the disk-image check just as for a
    // real file.
    return exportPlanned(run, raw, facts, plan);
  }
  std::string printed() const { return events_ ? events_->text() : std::string(); }

  // Every case writes under OUT except WriteDecision, which checks pre/OUT directly.
  const Bytes& output() const { return files.file("OUT"); }

  DiskBuilder disk;
  OutputSettings settings;
  MemoryFileSystem files;
  StreamSlots slots;

 private:
  std::unique_ptr<testing::PrintedEvents> events_;
  std::array<std::uint8_t, 35> entry_{};
  std::unique_ptr<DiskImage> image_;
  std::unique_ptr<TrackSectorMap> map_ = std::make_unique<TrackSectorMap>();
};

// A piece of the expected output: bytes of one file sector, or zeros.
struct Piece {
  // The expected output is the concatenation of the pieces, in order.
  int position;  // -1: zeros
  std::size_t begin;
  std::size_t length;  // begin + length is at most 256
};

struct ChunkCase {
  const char* label;
  std::vector<int> positions;  // the file's sectors, pattern(p) at position p
  std::int32_t writeLength;
  bool skipHeader;
  std::vector<Piece> expected;
};

TEST_F(FileWriterTest, ChunksFollowTheMapUpToThePlannedLength) {
  // For example, 300 bytes over two sectors are all 256 of position 0, then the first 44 of
  // position 1. Past the map, 1000 bytes are 256 + 256 + 256 zeros + 232 zeros.
  const ChunkCase cases[] = {
      {"300 bytes", {0, 1}, 300, false, {{0, 0, 256}, {1, 0, 44}}},
      {"8 bytes after the header", {0, 1}, 8, true, {{0, 4, 8}}},
      {"600 bytes after the header", {0, 1, 2}, 600, true, {{0, 4, 252}, {1, 0, 256}, {2, 0, 92}}},
      {"a hole at position 1", {0, 2}, 768, false, {{0, 0, 256}, {-1, 0, 256}, {2, 0, 256}}},
      {"past the map", {0, 1}, 1000, false, {{0, 0, 256}, {1, 0, 256}, {-1, 0, 256}, {-1, 0, 232}}},
      {"past the map after the header", {0}, 600, true, {{0, 4, 252}, {-1, 0, 256}, {-1, 0, 92}}},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.label);
    disk = DiskBuilder();
    std::map<int, Bytes> sectors;
    for (int position : c.positions) sectors[position] = pattern(position);
    FileHandle file = disk.addSparseFile("OUT", 0x04, sectors);
    ASSERT_TRUE(write(file, 0x04, c.writeLength, c.skipHeader));
    Bytes expected;
    for (const Piece& piece : c.expected) {
      Bytes from = piece.position < 0 ? Bytes(kSectorSize, 0) : pattern(piece.position);
      expected.insert(expected.end(), from.begin() + static_cast<std::ptrdiff_t>(piece.begin),
                      from.begin() + static_cast<std::ptrdiff_t>(piece.begin + piece.length));
    }
    EXPECT_EQ(output(), expected);
    // Verbose mode prints only the opening line, and the stream slot is empty after each file.
    EXPECT_EQ(printed(), "Opening output file \"OUT\".\n");
    EXPECT_FALSE(slots.outputStream);
  }
}

TEST_F(FileWriterTest, ConvertTextTouchesTextFilesOnly) {
  // Traced byte by byte: 0xC1 to 0x41, 0x8D through 0x0D to 0x0A, 0x80 to 0x00, 0xFF to 0x7F and
  // 0x8A to 0x0A; 0x0D becomes 0x0A, while 0x41, 0x00 and 0x1A stay.
  const Bytes stored{0xC1, 0x8D, 0x0D, 0x41, 0x00, 0x80, 0xFF, 0x8A, 0x1A};
  const Bytes converted{0x41, 0x0A, 0x0A, 0x41, 0x00, 0x00, 0x7F, 0x0A, 0x1A};
  settings.convertText = true;
  struct {
    std::uint8_t type;
    bool converts;
  } const cases[] = {{0x00, true},  {0x80, true},  {0x04, false}, {0x02, false},
                     {0x01, false}, {0x08, false}, {0x40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    disk = DiskBuilder();
    // The type's high bit is given to the builder as the locked flag, so 0x80 is a locked file of
    // type 0x00 and still converts.
    FileHandle file = disk.addFile("OUT", c.type & 0x7F, stored, (c.type & 0x80) != 0);
    ASSERT_TRUE(write(file, c.type, static_cast<std::int32_t>(stored.size())));
    EXPECT_EQ(output(), c.converts ? converted : stored);
  }
}

TEST_F(FileWriterTest, WriteDecision) {
  struct Case {
    const char* label;
    bool dumpFiles;
    bool textFilesOnly;
    std::uint8_t type;
    std::string_view fixedName;
    std::int32_t writeLength;
    bool written;
  };
  // The folder pre exists beforehand, so whether pre/OUT appears depends only on the write
  // decision.
  const Case cases[] = {
      {"without DUMPFILES", false, false, 0x00, "OUT", 10, false},
      {"binary file under TEXTFILESONLY", true, true, 0x04, "OUT", 10, false},
      {"BASIC file under TEXTFILESONLY", true, true, 0x02, "OUT", 10, false},
      {"locked text file under TEXTFILESONLY", true, true, 0x80, "OUT", 10, true},
      {"name of blanks", true, false, 0x00, "", 10, false},
      {"nothing to write", true, false, 0x00, "OUT", 0, false},
      {"less than nothing to write", true, false, 0x04, "OUT", -4, false},
      {"one byte", true, false, 0x04, "OUT", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    disk = DiskBuilder();
    files = MemoryFileSystem();
    files.addDirectory("pre");
    settings.dumpFiles = c.dumpFiles;
    settings.textFilesOnly = c.textFilesOnly;
    FileHandle file = disk.addFile("OUT", c.type & 0x7F, pattern(0), (c.type & 0x80) != 0);
    ASSERT_TRUE(write(file, c.type, c.writeLength, false, "pre/OUT", c.fixedName));
    EXPECT_EQ(printed(),
              c.written ? "Opening output file \"pre/OUT\".\n" : "Not writing \"pre/OUT\".\n");
    EXPECT_EQ(files.exists("pre/OUT"), c.written);
  }
}

// Without verbose mode, a file that is not written says nothing and leaves no files.
TEST_F(FileWriterTest, NothingWrittenIsSaidOnlyInVerboseMode) {
  verbose = false;
  settings.dumpFiles = false;
  FileHandle file = disk.addFile("OUT", 0x00, pattern(0));
  ASSERT_TRUE(write(file, 0x00, 256));
  EXPECT_EQ(printed(), "");
  EXPECT_TRUE(files.files().empty());
}

TEST_F(FileWriterTest, TrailerFollowsTheDataExactly) {
  settings.noComment = false;
  Bytes data = pattern(0);
  data[99] = 0x1A;  // the file's own end-of-file mark stays
  FileHandle file = disk.addFile("OUT", 0x04, data);
  files.addFile("OUT", Bytes(1000, 0xEE));  // an older file of that name is replaced

  ASSERT_TRUE(write(file, 0x04, 100));
  Bytes expected(data.begin(), data.begin() + 100);
  // The expected listing line for the binary file OUT of two sectors.
  const std::string line = " B 002 OUT                           ";
  Bytes trailer = bytesOf("\x1A\r\n" + line + "\r\n");
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(output(), expected);
  // 100 data bytes, then 0x1A and CR LF before the line and CR LF after it, five bytes in all.
  EXPECT_EQ(output().size(), 100 + 5 + line.size());
}

// The refused open is reported, yet write returns true and nothing is left under OUT.
TEST_F(FileWriterTest, OutputThatCannotBeOpenedLetsTheWalkGoOn) {
  verbose = false;
  settings.noComment = false;
  files.refuseOpening("OUT");
  FileHandle file = disk.addFile("OUT", 0x04, pattern(0));
  ASSERT_TRUE(write(file, 0x04, 100));
  EXPECT_EQ(printed(), "Unable to open file \"OUT\".\n");
  EXPECT_FALSE(files.exists("OUT"));
}

TEST_F(FileWriterTest, BytesTheHostRefusesFailTheFile) {
  verbose = false;
  settings.noComment = false;
  FileHandle file = disk.addFile("OUT", 0x04, pattern(0));

  files.limitFileSize(100);  // refused in the middle of the data
  EXPECT_FALSE(write(file, 0x04, 256));
  EXPECT_EQ(printed(), "Error while writing data to \"OUT\".\n");
  EXPECT_TRUE(files.files().empty());  // neither the file nor its temporary

  files = MemoryFileSystem();
  // The limit of 266 lets all 256 data bytes through and refuses the trailer; the test still
  // expects the file to fail and leave nothing.
  files.limitFileSize(256 + 10);  // refused in the middle of the trailer
  EXPECT_FALSE(write(file, 0x04, 256));
  EXPECT_EQ(printed(), "Error while writing data to \"OUT\".\n");
  EXPECT_TRUE(files.files().empty());

  files = MemoryFileSystem();
  files.failFinishing("OUT");  // refused when the data is flushed
  EXPECT_FALSE(write(file, 0x04, 256));
  EXPECT_EQ(printed(), "Error while writing data to \"OUT\".\n");
  EXPECT_TRUE(files.files().empty());
  // The stream slot is empty after the last failure too.
  EXPECT_FALSE(slots.outputStream);
}

TEST_F(FileWriterTest, SectorOffTheDiskFailsTheFileWhereItStands) {
  verbose = false;
  settings.noComment = false;
  // The list names the good first sector, then a bad one, then the first again, so the failure
  // comes at the second position, after one sector has already been copied.
  const SectorRef list{20, 15};
  const SectorRef first{20, 14};
  disk.writeSector(first, pattern(0));
  struct {
    SectorRef bad;
    const char* message;
  } const cases[] = {{{40, 0}, "Bad track requested for track $28, sector $0.\n"},
                     {{20, 16}, "Bad sector requested for track $14, sector $10.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    disk.writeTrackSectorList(list, {}, 0, {first, c.bad, first});
    files = MemoryFileSystem();
    EXPECT_FALSE(writeFrom(list, 0x04, 700));
    EXPECT_EQ(printed(), c.message);
    EXPECT_TRUE(files.files().empty());  // nothing of the file is left
  }
}

}  // namespace
}  // namespace brackwater
