/*
 * Tests checkVolume by building disks whose VTOC fields are changed, then comparing both the
 * pass/fail result and the exact text the events print. Each failing field prints its own line,
 * and the shared verdict line comes last. A verbose run also prints the volume number after the
 * release line. A quiet run of a sound disk prints nothing.
 */
#include "fs/dos/vtoc.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"

#include <string>

#include "tests/disk_builder.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::VtocFields;

// The last line of every failing run's output, printed once however many fields are wrong.
const std::string kVerdict = "This doesn't appear to be an Apple DOS 3.3 format disk.\n";

struct VolumeCheck {
  bool passed;
  std::string output;
};

// Each call gets fresh events, so the returned text holds only that run's lines; `verbose` decides
// whether the volume-number line is printed.
VolumeCheck check(const DiskBuilder& disk, bool verbose) {
  testing::PrintedEvents events(verbose);
  bool passed = checkVolume(*disk.diskImage(), events.renderer);
  return {passed, events.text()};
}

// Starts from default VtocFields, which the passing cases show make a sound volume, so the one
// change applied is the only fault.
DiskBuilder diskWith(void (*change)(VtocFields&)) {
  DiskBuilder disk;
  VtocFields fields;
  change(fields);
  disk.setVtoc(fields);
  return disk;
}

TEST(CheckVolume, AcceptsDosReleaseThreeAndFourOnly) {
  struct Case {
    std::uint8_t release;
    bool passes;
  };
  // Release 0 and 255 test the ends of the byte; only 3 and 4 pass, and a pass prints nothing in
  // quiet mode.
  for (Case c : {Case{3, true}, Case{4, true}, Case{2, false}, Case{5, false}, Case{0, false}, Case{255, false}}) {
    DiskBuilder disk;
    VtocFields fields;
    fields.dosRelease = c.release;
    disk.setVtoc(fields);
    VolumeCheck result = check(disk, false);
    EXPECT_EQ(result.passed, c.passes) << int{c.release};
    // For release 2 this gives "DOS version 2 isn't 3 or 4." followed by the verdict.
    std::string expected = c.passes ? "" : "DOS version " + std::to_string(c.release) + " isn't 3 or 4.\n" + kVerdict;
    EXPECT_EQ(result.output, expected) << int{c.release};
  }
}

TEST(CheckVolume, EachWrongFieldIsReportedBeforeTheVerdict) {
  struct Case {
    const char* name;
    void (*change)(VtocFields&);
    std::string message;
  };
  // Each case changes one field, so the output is its message then the verdict; 65535 shows the
  // whole 16-bit word is printed as unsigned.
  const Case cases[] = {
      {"tracks", [](VtocFields& f) { f.tracksPerDisk = 40; },
       "The VTOC claims 40 tracks per disk, it needs to be 35.\n"},
      {"sectors", [](VtocFields& f) { f.sectorsPerTrack = 13; },
       "The VTOC claims 13 sectors per track, it needs to be 16.\n"},
      {"bytes", [](VtocFields& f) { f.bytesPerSector = 512; },
       "The VTOC claims 512 bytes per sector, it needs to be 256.\n"},
      {"bytes, widest", [](VtocFields& f) { f.bytesPerSector = 65535; },
       "The VTOC claims 65535 bytes per sector, it needs to be 256.\n"},
  };
  for (const Case& c : cases) {
    VolumeCheck result = check(diskWith(c.change), false);
    EXPECT_FALSE(result.passed) << c.name;
    EXPECT_EQ(result.output, c.message + kVerdict) << c.name;
  }
}

TEST(CheckVolume, AllFourFieldsWrongGiveFourMessagesInOrderAroundTheVolumeLine) {
  DiskBuilder disk = diskWith([](VtocFields& f) {
    f.dosRelease = 2;
    f.volumeNumber = 7;
    f.tracksPerDisk = 36;
    f.sectorsPerTrack = 32;
    f.bytesPerSector = 128;
  });
  // Verbose output puts the volume line between the release fault and the geometry faults, even
  // though the check fails.
  VolumeCheck verbose = check(disk, true);
  EXPECT_FALSE(verbose.passed);
  EXPECT_EQ(verbose.output,
            "DOS version 2 isn't 3 or 4.\n"
            "Disk volume #7.\n"
            "The VTOC claims 36 tracks per disk, it needs to be 35.\n"
            "The VTOC claims 32 sectors per track, it needs to be 16.\n"
            "The VTOC claims 128 bytes per sector, it needs to be 256.\n" +
                kVerdict);
  // The quiet run drops only the volume line; the fault lines and the verdict stay in the same
  // order.
  VolumeCheck quiet = check(disk, false);
  EXPECT_FALSE(quiet.passed);
  EXPECT_EQ(quiet.output,
            "DOS version 2 isn't 3 or 4.\n"
            "The VTOC claims 36 tracks per disk, it needs to be 35.\n"
            "The VTOC claims 32 sectors per track, it needs to be 16.\n"
            "The VTOC claims 128 bytes per sector, it needs to be 256.\n" +
                kVerdict);
}

TEST(CheckVolume, AGoodVolumeSaysOnlyItsNumberAndOnlyWhenVerbose) {
  DiskBuilder disk = diskWith([](VtocFields& f) { f.volumeNumber = 0; });
  EXPECT_EQ(check(disk, true).output, "Disk volume #0.\n");
  EXPECT_TRUE(check(disk, true).passed);
  EXPECT_EQ(check(disk, false).output, "");
  // The volume number is printed as given, 0 and 254 alike.
  EXPECT_EQ(check(diskWith([](VtocFields& f) { f.volumeNumber = 254; }), true).output, "Disk volume #254.\n");
}

TEST(CheckVolume, ReadsBytesPerSectorLowByteFirst) {
  struct Case {
    std::uint8_t low;   // byte 54
    std::uint8_t high;  // byte 55
    const char* message;
  };
  // Byte 54 is the low byte: (0, 1) gives 1 x 256 + 0 = 256, which passes; (1, 0) gives 1 and (0,
  // 2) gives 512.
  const Case cases[] = {
      {0, 1, nullptr},
      {1, 0, "The VTOC claims 1 bytes per sector, it needs to be 256.\n"},
      {0, 2, "The VTOC claims 512 bytes per sector, it needs to be 256.\n"},
      {0xFF, 0xFF, "The VTOC claims 65535 bytes per sector, it needs to be 256.\n"},
  };
  const std::size_t vtoc = testing::sectorOffset(testing::kVtocSector);
  for (const Case& c : cases) {
    DiskBuilder disk;
    disk.setByte(vtoc + 54, c.low);
    disk.setByte(vtoc + 55, c.high);
    VolumeCheck result = check(disk, false);
    EXPECT_EQ(result.passed, c.message == nullptr) << int{c.low} << "," << int{c.high};
    EXPECT_EQ(result.output, c.message ? c.message + kVerdict : "") << int{c.low} << "," << int{c.high};
  }
}

TEST(CheckVolume, ReadsTheVtocAtTrackSeventeenSectorZero) {
  // A wrong release anywhere else on the disk goes unnoticed.
  DiskBuilder disk;
  // Byte 3 holds the release; writing 9 in the neighbouring sectors, track 17 sector 1 and track
  // 16 sector 0, leaves the check passing.
  disk.setByte(testing::sectorOffset({17, 1}) + 3, 9);
  disk.setByte(testing::sectorOffset({16, 0}) + 3, 9);
  EXPECT_TRUE(check(disk, false).passed);
  disk.setByte(testing::sectorOffset(testing::kVtocSector) + 3, 9);
  EXPECT_EQ(check(disk, false).output, "DOS version 9 isn't 3 or 4.\n" + kVerdict);
}

}  // namespace
}  // namespace brackwater
