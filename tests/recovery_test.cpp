// DELETED and CHECK on whole runs: deleted files listed and recovered,
// and the health report after the listing.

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
using testing::listing;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

// A deleted file whose sectors are still free is listed after the live catalog behind "DELETED ",
// and under DUMPFILES it is written as NAME:deleted with the bytes it had. A run without DELETED
// lists only the live file.
TEST(Deleted, IntactFilesAreListedAndRecoveredUnderANameOfTheirOwn) {
  DiskBuilder disk;
  disk.addFile("KEEP", testing::kTypeText, DiskBuilder::textContents("KEEP\n"));
  disk.addFile("GONE", testing::kTypeBinary, DiskBuilder::binaryContents(0x300, Bytes{1, 2, 3}));
  disk.deleteFile("GONE");
  MemoryFileSystem files;
  files.addFile("D.DSK", disk.bytes());

  RunResult plain = runBrackwater(files, {"DISKIMAGE=D.DSK"});
  EXPECT_EQ(plain.output, listing(" T 002", "KEEP"));  // without DELETED, as ever

  RunResult result = runBrackwater(files, {"DISKIMAGE=D.DSK", "DELETED", "DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 0);
  // The deleted entry's line gives its address and length ($300, 3 bytes) and how many of its
  // sectors are still free, here 2.
  EXPECT_EQ(result.output, listing(" T 002", "KEEP") + "DELETED " +
                               listing(" B 002", "GONE", ",A$300,L$3; its 2 sectors are all still free"));
  EXPECT_EQ(files.file("GONE:deleted"), DiskBuilder::binaryContents(0x300, Bytes{1, 2, 3}));
  EXPECT_EQ(files.file("KEEP"), DiskBuilder::textContents("KEEP\n"));
}

// An unreachable track/sector list still leaves the run at status 0. The entry gets one line
// saying the list is gone, and nothing is recovered.
TEST(Deleted, AFileWhoseListIsGoneIsOneLineAndNoError) {
  DiskBuilder disk;
  FileHandle gone = disk.addFile("GONE", testing::kTypeText, DiskBuilder::textContents("OLD\n"));
  disk.deleteFile("GONE");
  // Its list's track is now out of reach: the entry's last name byte says track 40.
  disk.setByte(gone.entryOffset() + 32, 40);
  MemoryFileSystem files;
  files.addFile("D.DSK", disk.bytes());
  RunResult result = runBrackwater(files, {"DISKIMAGE=D.DSK", "DELETED", "DUMPFILES"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("GONE"), std::string::npos);
  EXPECT_NE(result.output.find("; its track/sector list is gone\n"), std::string::npos) << result.output;
  // The image is the only file in the file system, so nothing was written.
  EXPECT_EQ(files.files().size(), 1u);
}

// On an intact disk CHECK prints "No problems found." and exits with 0. Once the free map also
// marks a used sector as free, the report names the file and the run exits with 20.
TEST(Check, ACleanDiskHasNoProblemsAndADamagedOneFails) {
  DiskBuilder disk;
  FileHandle file = disk.addFile("DATA", testing::kTypeText, DiskBuilder::textContents("DATA\n"));
  MemoryFileSystem files;
  files.addFile("D.DSK", disk.bytes());
  RunResult clean = runBrackwater(files, {"DISKIMAGE=D.DSK", "CHECK"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_NE(clean.output.find("No problems found.\n"), std::string::npos) << clean.output;

  // The free map marks the file's data sector free: the next write would take it.
  SectorRef data = file.dataSectors[0];
  // The free map starts at 0x38 in the VTOC at track 17 sector 0, with four bytes per track.
  // Sectors 8 to 15 sit in the first byte and 0 to 7 in the second, at bit sector % 8. For
  // example, track 18 sector 15 is byte 0x38 + 72 = 0x80, bit 7.
  std::size_t mapByte = testing::sectorOffset({17, 0}) + 0x38 + 4 * data.track + (data.sector >= 8 ? 0 : 1);
  disk.setByte(mapByte, static_cast<std::uint8_t>(disk.bytes()[mapByte] | (1u << (data.sector % 8))));
  files.addFile("D.DSK", disk.bytes());
  RunResult damaged = runBrackwater(files, {"DISKIMAGE=D.DSK", "CHECK"});
  EXPECT_EQ(damaged.status, 20);
  EXPECT_NE(damaged.output.find("DATA"), std::string::npos);
  EXPECT_EQ(damaged.output.find("No problems found."), std::string::npos) << damaged.output;
}

}  // namespace
}  // namespace brackwater
