// KEEPGOING: a failed entry is reported and shown as far as it is known,
// the walk goes on, and the run ends with a count of the failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::FileHandle;
using testing::kTypeBinary;
using testing::kTypeText;
using testing::listing;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& characters) { return DiskBuilder::textContents(characters); }

// Five files: the second's list leads off the disk, the fourth's first
// data sector is a hole, the fifth holds no data at all.
DiskBuilder damagedInTheMiddle() {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeText, text("ONE\n"));
  FileHandle broken = disk.addFile("BROKEN", kTypeText, text("TWO\n"));
  disk.writeTrackSectorList(broken.listSectors[0], {40, 2}, 0, broken.dataSectors);
  disk.addFile("THIRD", kTypeText, text("THREE\n"));
  disk.addSparseFile("HOLE", kTypeBinary, {{1, text("X")}});
  disk.addFile("EMPTY", kTypeText, {});
  return disk;
}

TEST(KeepGoing, ListsEveryEntryAndCountsTheFailures) {
  MemoryFileSystem files;
  files.addFile("D.DSK", damagedInTheMiddle().bytes());
  RunResult result = runBrackwater(files, {"DISKIMAGE=D.DSK", "KEEPGOING", "DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output,
            listing(" T 002", "FIRST") + "Bad track requested for track $28, sector $2.\n" +
                "Track/sector list in sector $28/2 doesn't exist, corrupt?\n" + listing(" T 002", "BROKEN") + listing(" T 002", "THIRD") +
                "HOLE has no first data sector; the first pair of its track/sector list is empty.\n" +
                listing(" B 002", "HOLE") + listing(" T 001", "EMPTY") + "2 of 5 files failed.\n");
  // The files before and after the failures are whole; the empty file is written empty.
  EXPECT_EQ(files.file("FIRST"), text("ONE\n"));
  EXPECT_EQ(files.file("THIRD"), text("THREE\n"));
  EXPECT_EQ(files.file("EMPTY"), Bytes{});
  EXPECT_FALSE(files.exists("BROKEN"));
  EXPECT_FALSE(files.exists("HOLE"));
}

TEST(KeepGoing, WithoutFailuresChangesNothingButTheEmptyFile) {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeText, text("ONE\n"));
  disk.addFile("EMPTY", kTypeText, {});
  MemoryFileSystem files;
  files.addFile("D.DSK", disk.bytes());
  RunResult plain = runBrackwater(files, {"DISKIMAGE=D.DSK"});
  RunResult going = runBrackwater(files, {"DISKIMAGE=D.DSK", "KEEPGOING"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(going.status, 0);
  EXPECT_EQ(plain.output, listing(" T 002", "FIRST"));
  EXPECT_EQ(going.output, listing(" T 002", "FIRST") + listing(" T 001", "EMPTY"));
}

TEST(KeepGoing, AnOutputThatCannotBeOpenedCountsAsFailed) {
  MemoryFileSystem files;
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeText, text("ONE\n"));
  files.addFile("D.DSK", disk.bytes());
  RunResult result = runBrackwater(files, {"DISKIMAGE=D.DSK", "KEEPGOING", "DUMPFILES", "NAMEPREFIX=nowhere/"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, "Unable to open file \"nowhere/FIRST\".\n" + listing(" T 002", "FIRST") +
                               "1 of 1 file failed.\n");
}

}  // namespace
}  // namespace brackwater
