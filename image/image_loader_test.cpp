/*
 * Tests loadDiskImage on 143,360-byte dumps and the ways a load can fail, through three file
 * systems: one in memory, a stub whose stream fails at a chosen step, and the host's. Each case
 * goes through the load helper, which gives the loader a fresh event printer, slot set and track
 * holder. It then checks the result, the printed text, whether the stream stayed in its slot, and
 * the bytes read. The order judge, block probe and archive fields are left null in every call.
 */
#include "image/image_loader.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "host/posix_file_system.h"
#include "tests/run_binary.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The verbose step lines: Opening comes before the size checks, and Reading only after the size is
// accepted, as the failing-stream cases show.
const std::string kOpening = "Opening disk image file...\n";
const std::string kReading = "Reading disk image file into memory...\n";

// Bytes that differ from sector to sector and within each sector.
Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  // Truncated to a byte, so each sector starts at a different value: byte 0 is 0 and byte 256 is
  // (7936 + 1) mod 256 = 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
  return bytes;
}

// Each result owns its own image, built with kDos33Geometry, for the loader to fill.
struct Load {
  bool loaded;
  std::string output;
  bool streamLeftOpen;
  std::unique_ptr<DiskImage> image = std::make_unique<DiskImage>(kDos33Geometry);
};

Load load(FileSystem& files, const std::string& imageName, bool verbose) {
  testing::PrintedEvents events(verbose, imageName);
  StreamSlots slots;
  // Both flags start false and are overwritten below.
  Load result{false, "", false};
  std::optional<FileIdentity> identity;
  ContainerTracks tracks;
  // The braced list fills only the first five ImageLoad members, so every optional pointer stays
  // null.
  result.loaded = loadDiskImage({imageName, files, events.renderer, slots, tracks}, *result.image, identity);
  result.output = events.text();
  // Checked here, while `slots` is alive: a stream still in imageStream is one the loader left for
  // the run to close.
  result.streamLeftOpen = slots.imageStream != nullptr;
  return result;
}

// The refusal text for a file of the wrong size, e.g. "GAMES.DSK" at 5 bytes gives "...its size is
// 5, not 143360.".
std::string sizeMessage(const std::string& name, std::size_t size) {
  return "File \"" + name + "\" isn't a disk image, its size is " + std::to_string(size) + ", not 143360.\n";
}

// ---- Through the in-memory file system.

TEST(LoadDiskImage, ReadsAWholeDiskAndSaysSoWhenVerbose) {
  MemoryFileSystem files;
  files.addFile("GAMES.DSK", patterned(143360));
  // A quiet run prints nothing, and a verbose one prints Opening then Reading; on success the
  // stream leaves its slot either way.
  for (bool verbose : {false, true}) {
    Load result = load(files, "GAMES.DSK", verbose);
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.output, verbose ? kOpening + kReading : "");
    EXPECT_FALSE(result.streamLeftOpen);
    // All 143,360 bytes are compared, so a shifted or reordered read would show.
    EXPECT_EQ(Bytes(result.image->bytes(), result.image->bytes() + 143360), patterned(143360));
  }
}

TEST(LoadDiskImage, RefusesAMissingFileOrOneOfTheWrongSize) {
  struct Case {
    const char* name;
    std::optional<std::size_t> size;  // nothing: no such file
    std::string message;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "Unable to open \"GAMES.DSK\".\n"},
      {"one byte short", 143359, sizeMessage("GAMES.DSK", 143359)},
      {"one byte long", 143361, sizeMessage("GAMES.DSK", 143361)},
      {"empty", 0, sizeMessage("GAMES.DSK", 0)},
      {"two disks", 2 * 143360, sizeMessage("GAMES.DSK", 2 * 143360)},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    // With no size, no file is added, so the open itself fails.
    if (c.size) files.addFile("GAMES.DSK", patterned(*c.size));
    for (bool verbose : {false, true}) {
      Load result = load(files, "GAMES.DSK", verbose);
      EXPECT_FALSE(result.loaded) << c.name;
      // A verbose run shows only Opening before the refusal: the size is judged before Reading is
      // reported.
      EXPECT_EQ(result.output, (verbose ? kOpening : "") + c.message) << c.name;
    }
  }
}

TEST(LoadDiskImage, NamesTheFileAsGiven) {
  MemoryFileSystem files;
  files.addDirectory("disks");
  // The space and double quotes in the name appear unescaped inside the message's own quotes.
  files.addFile("disks/A \"B\".DSK", patterned(5));
  EXPECT_EQ(load(files, "disks/A \"B\".DSK", false).output, sizeMessage("disks/A \"B\".DSK", 5));
  // A directory is refused at the open, with the same text as a missing file.
  EXPECT_EQ(load(files, "disks", false).output, "Unable to open \"disks\".\n");
}

// A stream that fails at one step of the load, as a strange file might.
enum class FailingStep { SeekToEnd, Tell, SeekToStart, Read };

// Reports a size of 143,360 so the size check passes, then fails only at the chosen step.
class FailingInput final : public InputFile {
 public:
  explicit FailingInput(FailingStep step) : step_(step) {}
  bool seekToEnd() override {
    atEnd_ = true;
    return step_ != FailingStep::SeekToEnd;
  }
  std::optional<std::int64_t> tell() override {
    if (step_ == FailingStep::Tell) return std::nullopt;
    // A size is given only after seekToEnd; before that tell answers 0.
    return atEnd_ ? 143360 : 0;
  }
  bool seekToStart() override {
    atEnd_ = false;
    return step_ != FailingStep::SeekToStart;
  }
  // A failing read is one byte short, not empty.
  std::size_t read(std::uint8_t*, std::size_t size) override { return step_ == FailingStep::Read ? size - 1 : size; }
  std::optional<FileIdentity> identity() const override { return FileIdentity{}; }

 private:
  FailingStep step_;
  bool atEnd_ = false;
};

// Every open hands out a new FailingInput for the step; the other operations fail or do nothing.
class FailingFileSystem final : public FileSystem {
 public:
  explicit FailingFileSystem(FailingStep step) : step_(step) {}
  std::unique_ptr<InputFile> openForReading(const char*) override { return std::make_unique<FailingInput>(step_); }
  std::unique_ptr<OutputFile> openForWriting(const char*, WriteMode) override { return nullptr; }
  void removeFile(const char*) override {}
  std::optional<FileIdentity> identify(const char*) override { return std::nullopt; }
  std::optional<std::uint64_t> fileSize(const char*) override { return std::nullopt; }
  bool truncateFile(const char*, std::uint64_t) override { return false; }
  bool makeFolder(const char*) override { return false; }
  std::unique_ptr<OutputFile> createBeside(const char*, std::string&) override { return nullptr; }
  bool moveOver(const char*, const char*) override { return false; }
  std::string_view lastError() const override { return {}; }

 private:
  FailingStep step_;
};

TEST(LoadDiskImage, AFailingStreamIsReportedAndLeftInItsSlot) {
  struct Case {
    FailingStep step;
    std::string output;  // verbose
  };
  // Only the Read case gets past the size checks, so only it prints Reading before its failure.
  const Case cases[] = {
      {FailingStep::SeekToEnd, kOpening + "Unable to seek to end of file \"X.DSK\".\n"},
      {FailingStep::Tell, kOpening + "Unable to find size of file \"X.DSK\".\n"},
      {FailingStep::SeekToStart, kOpening + "Unable to seek to beginning of file \"X.DSK\".\n"},
      {FailingStep::Read, kOpening + kReading + "Unable to read the whole disk image into memory from \"X.DSK\".\n"},
  };
  for (const Case& c : cases) {
    FailingFileSystem files(c.step);
    Load result = load(files, "X.DSK", true);
    EXPECT_FALSE(result.loaded) << static_cast<int>(c.step);
    EXPECT_EQ(result.output, c.output) << static_cast<int>(c.step);
    // Each failure leaves the stream in its slot rather than closing it.
    EXPECT_TRUE(result.streamLeftOpen) << static_cast<int>(c.step);
  }
}

// ---- Through the host's file system.

TEST(LoadDiskImage, ReadsRealFilesAndRefusesAllButAWholeDisk) {
  testing::TemporaryDirectory directory;
  const std::filesystem::path base = directory.path();
  testing::writeFile(base / "good.dsk", patterned(143360));
  testing::writeFile(base / "short.dsk", patterned(143359));
  testing::writeFile(base / "long.dsk", patterned(143361));
  testing::writeFile(base / "empty.dsk", {});
  std::filesystem::create_directory(base / "folder.dsk");
  // The FIFO must exist for the pipe case; ASSERT stops the test if mkfifo fails.
  ASSERT_EQ(::mkfifo((base / "pipe.dsk").c_str(), 0600), 0);

  struct Case {
    const char* file;
    std::string message;  // empty: the load succeeds
  };
  // Messages quote the name exactly as given, so expectations use the full path.
  auto path = [&base](const char* file) { return (base / file).string(); };
  const Case cases[] = {
      {"good.dsk", ""},
      {"short.dsk", sizeMessage(path("short.dsk"), 143359)},
      {"long.dsk", sizeMessage(path("long.dsk"), 143361)},
      {"empty.dsk", sizeMessage(path("empty.dsk"), 0)},
      {"missing.dsk", "Unable to open \"" + path("missing.dsk") + "\".\n"},
      // Only regular files are opened: no odd reads, and a FIFO never blocks.
      {"folder.dsk", "Unable to open \"" + path("folder.dsk") + "\".\n"},
      {"pipe.dsk", "Unable to open \"" + path("pipe.dsk") + "\".\n"},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    Load result = load(files, path(c.file), true);
    EXPECT_EQ(result.loaded, c.message.empty()) << c.file;
    // Every run is verbose and begins with Opening; Reading follows only on success, and a refusal
    // follows Opening directly.
    EXPECT_EQ(result.output, kOpening + (c.message.empty() ? kReading : c.message)) << c.file;
    if (result.loaded) {
      EXPECT_EQ(Bytes(result.image->bytes(), result.image->bytes() + 143360), patterned(143360));
    }
  }
}

}  // namespace
}  // namespace brackwater
