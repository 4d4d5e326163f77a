// Every container the program reads gives the same run as the plain dump of
// the same volume: the same listing, the same files, the same status; and a
// damaged container names the sector or the header field that is wrong.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EncodingOptions;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

// One container under test: the input file name for the run, a function that wraps a plain
// DOS-order volume in that container, and whether the 13-sector test must skip it.
struct ContainerCase {
  const char* fileName;
  // The options carry damage, odd epilogues and cuts; the .po and gzip encoders ignore them, so
  // options passed to those two cases have no effect.
  std::function<Bytes(const Bytes& volume, const EncodingOptions& options)> encode;
  // True for the .po case and the three 2IMG cases, which the 13-sector test skips; the NIB, WOZ
  // and gzip cases take both sector counts.
  bool sixteenSectorsOnly;
};

// Nine cases, each encoding the same volume; the epilogue test picks four of them by file name, so
// renaming an entry silently drops it from that test.
const ContainerCase kContainers[] = {
    {"D.po", [](const Bytes& v, const EncodingOptions&) { return testing::prodosOrderImage(v); }, true},
    {"D.2mg", [](const Bytes& v, const EncodingOptions& o) {
       return testing::twoImgImage(v, testing::TwoImgPayload::DosOrder, o);
     }, true},
    {"P.2mg", [](const Bytes& v, const EncodingOptions& o) {
       return testing::twoImgImage(v, testing::TwoImgPayload::ProdosOrder, o);
     }, true},
    {"N.2mg", [](const Bytes& v, const EncodingOptions& o) {
       return testing::twoImgImage(v, testing::TwoImgPayload::Nibbles, o);
     }, true},
    {"D.nib", [](const Bytes& v, const EncodingOptions& o) {
       return testing::nibImage(v, testing::NibVariant::Standard, o);
     }, false},
    {"D.nb2", [](const Bytes& v, const EncodingOptions& o) {
       return testing::nibImage(v, testing::NibVariant::Short, o);
     }, false},
    {"D1.woz", [](const Bytes& v, const EncodingOptions& o) {
       return testing::wozImage(v, testing::WozVersion::One, o);
     }, false},
    {"D2.woz", [](const Bytes& v, const EncodingOptions& o) {
       return testing::wozImage(v, testing::WozVersion::Two, o);
     }, false},
    {"D.dsk.gz", [](const Bytes& v, const EncodingOptions&) { return testing::gzipped(v); }, false},
};

// A run in memory: what it printed, its status, and every file it wrote.
struct Outcome {
  RunResult result;
  // Keyed by path; holds every file the run left in the memory file system except the input image
  // itself.
  std::map<std::string, Bytes> written;
};

// Each call starts from an empty MemoryFileSystem that holds only the image, so two runs never see
// each other's output. DISKIMAGE= goes before the caller's options, and the result is the run's
// output and status plus what it wrote.
Outcome runOn(const std::string& name, const Bytes& image, const std::vector<std::string>& options) {
  MemoryFileSystem files;
  files.addFile(name, image);
  std::vector<std::string> all{"DISKIMAGE=" + name};
  all.insert(all.end(), options.begin(), options.end());
  Outcome outcome{runBrackwater(files, all), {}};
  for (const auto& [path, bytes] : files.files()) {
    // The image is left out because its name differs per container; otherwise the written maps
    // from a .woz run and a .DSK run could never compare equal.
    if (path != name) outcome.written[path] = bytes;
  }
  return outcome;
}

// The same files on a 16-sector and on a 13-sector volume.
DiskBuilder filesOn(int sectorsPerTrack) {
  DiskBuilder disk(sectorsPerTrack);
  disk.addFile("HELLO", testing::kTypeApplesoft, DiskBuilder::basicContents(Bytes{0x05, 0x08, 0x0A, 0x00, 0x80, 0x00, 0x00, 0x00}), true);
  disk.addFile("NOTES", testing::kTypeText, DiskBuilder::textContents(std::string(700, 'N') + "\n"));
  disk.addSparseFile("RECORDS", testing::kTypeText, {{0, Bytes(10, 0xC1)}, {30, Bytes(5, 0xC2)}});
  disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x0300, testing::pattern(3000, 1)));
  // Deleting NOTES after RECORDS and CODE were added leaves a deleted entry among live ones, and
  // LAST is added only after that.
  disk.deleteFile("NOTES");
  disk.addFile("LAST", testing::kTypeS, testing::pattern(600, 2));
  return disk;
}

// The tests recognise a VERBOSE set by its first option alone, so VERBOSE has to stay first in its
// set.
const std::vector<std::vector<std::string>> kOptionSets = {
    {}, {"DUMPFILES"}, {"DUMPFILES", "KEEPTAIL", "CONVERTTEXT"}, {"VERBOSE"}};

// The verbose run adds one line about the container, and its banner names
// the image; nothing else differs.
std::string withoutContainerLine(std::string output) {
  // Only the first occurrence of each prefix is removed, through its newline; if no newline
  // follows, the count passed to erase runs past the string and erase stops at the end. Both sides
  // of every comparison go through this, so the plain dump's banner line is removed too.
  for (const char* line : {"The image is a ", "Disk image input file: "}) {
    std::size_t at = output.find(line);
    if (at != std::string::npos) output.erase(at, output.find('\n', at) - at + 1);
  }
  return output;
}

TEST(Containers, EveryContainerRunsLikeThePlainDump) {
  // Two volumes: the shared sample disk and the 16-sector file set with its deleted and sparse
  // files.
  for (const DiskBuilder& disk : {testing::buildSampleDisk(), filesOn(16)}) {
    const Bytes volume = disk.volumeBytes();
    for (const auto& options : kOptionSets) {
      // The plain dump is run once per volume and option set and serves as the reference for all
      // nine containers.
      Outcome plain = runOn("D.DSK", volume, options);
      for (const ContainerCase& container : kContainers) {
        SCOPED_TRACE(std::string(container.fileName) + " " + ::testing::PrintToString(options));
        // Encoded with default options, so every sector is intact and any difference comes from
        // reading the container.
        Outcome wrapped = runOn(container.fileName, container.encode(volume, {}), options);
        EXPECT_EQ(wrapped.result.status, plain.result.status);
        EXPECT_EQ(withoutContainerLine(wrapped.result.output), withoutContainerLine(plain.result.output));
        EXPECT_EQ(wrapped.written, plain.written);
      }
    }
  }
}

// A DOS 3.2 volume lists and extracts as the same files on a DOS 3.3 one,
// as a .d13 dump, in NIB and in WOZ.
TEST(Containers, ThirteenSectorVolumesRunLikeSixteenSectorOnes) {
  const Bytes sixteen = filesOn(16).volumeBytes();
  const Bytes thirteen = filesOn(13).volumeBytes();
  // 35 tracks × 13 sectors × 256 bytes = 116,480; any other size means the builder did not make a
  // 13-sector volume.
  ASSERT_EQ(thirteen.size(), 116480u);
  for (const auto& options : kOptionSets) {
    if (!options.empty() && options[0] == "VERBOSE") continue;  // the VTOC's release and sectors differ
    Outcome reference = runOn("D.DSK", sixteen, options);
    Outcome dump = runOn("D.d13", thirteen, options);
    // Outputs are compared unedited: with VERBOSE skipped, the container and banner lines that
    // withoutContainerLine strips are not expected.
    EXPECT_EQ(dump.result.output, reference.result.output);
    // The status must be 0, not merely equal to the reference's, so a reference that also failed
    // cannot hide a failure here.
    EXPECT_EQ(dump.result.status, 0);
    EXPECT_EQ(dump.written, reference.written);
    for (const ContainerCase& container : kContainers) {
      // The .po and 2IMG cases are not encoded from the 13-sector volume.
      if (container.sixteenSectorsOnly) continue;
      SCOPED_TRACE(std::string(container.fileName) + " " + ::testing::PrintToString(options));
      Outcome wrapped = runOn(container.fileName, container.encode(thirteen, {}), options);
      EXPECT_EQ(wrapped.result.status, 0);
      EXPECT_EQ(wrapped.result.output, reference.result.output);
      EXPECT_EQ(wrapped.written, reference.written);
    }
  }
}

// Disks whose epilogues are not DOS's DE AA EB run as the plain dump does;
// VERBOSE alone says how many sectors were read past odd epilogues.
TEST(Containers, OddEpiloguesRunLikeThePlainDump) {
  const Bytes volume = filesOn(16).volumeBytes();
  // Each pair gives the address-field epilogue and then the data-field epilogue. They depart from
  // DE AA EB in the address field, in the data field, or in both, and the last pair uses two bytes
  // for both.
  const std::vector<std::pair<Bytes, Bytes>> epilogues = {
      {{0xDE, 0xA9, 0xEB}, {0xDE, 0xAA, 0xEB}}, {{0xDE, 0xAA, 0xEB}, {0xFF, 0xFF, 0xEB}}, {{0xAA, 0xDE}, {0xAA, 0xDE}}};
  for (const auto& [address, data] : epilogues) {
    const EncodingOptions options{.addressEpilogue = address, .dataEpilogue = data};
    for (const ContainerCase& container : kContainers) {
      const std::string name = container.fileName;
      // Only the standard NIB, both WOZ versions and the nibble 2IMG are encoded with these
      // epilogues; the other cases are skipped.
      if (name != "D.nib" && name != "D2.woz" && name != "D1.woz" && name != "N.2mg") continue;
      SCOPED_TRACE(name + " " + ::testing::PrintToString(address));
      // The image is built once per epilogue pair and container, then run under all four option
      // sets.
      const Bytes image = container.encode(volume, options);
      for (const auto& runOptions : kOptionSets) {
        Outcome plain = runOn("D.DSK", volume, runOptions);
        Outcome wrapped = runOn(name, image, runOptions);
        EXPECT_EQ(wrapped.result.status, plain.result.status);
        std::string output = withoutContainerLine(wrapped.result.output);
        // 560 is 35 tracks × 16 sectors, so every sector of the volume was read past an odd
        // epilogue.
        const std::string line =
            "560 sectors were read past address or data epilogues other than DE AA; their prologues and "
            "checksums are standard.\n";
        const std::size_t at = output.find(line);
        const bool verbose = !runOptions.empty() && runOptions[0] == "VERBOSE";
        // The line must appear under VERBOSE and under no other option set.
        EXPECT_EQ(at != std::string::npos, verbose);
        // With the line cut out, the rest must equal the plain dump's output exactly.
        if (at != std::string::npos) output.erase(at, line.size());
        EXPECT_EQ(output, withoutContainerLine(plain.result.output));
        EXPECT_EQ(wrapped.written, plain.written);
      }
    }
  }
}

// Each case damages a WOZ 2 image and runs it under DUMPFILES. Track 17 ($11) holds the VTOC at
// sector 0 and the first catalog sector at sector 15 ($F), and the messages name them in hex.
// Losing either fails the run with status 20, while damage to a track-30 sector that no file uses
// leaves status 0.
TEST(Containers, DamageNamesTheSectorAndFailsWhatNeedsIt) {
  const DiskBuilder disk = filesOn(16);
  const Bytes volume = disk.volumeBytes();
  struct Case {
    const char* what;
    EncodingOptions options;
    std::string message;  // somewhere in the output
    int status;
  };
  const Case cases[] = {
      {"the VTOC's checksum", {.damagedSectors = {{17, 0, testing::SectorDamage::BadDataChecksum}}},
       "Sector $11/0 could not be read from the image: data checksum failed.\n", 20},
      {"the first catalog sector missing", {.damagedSectors = {{17, 15, testing::SectorDamage::NoAddressField}}},
       "Sector $11/F could not be read from the image: no address field names it.\n", 20},
      {"the catalog track left out", {.tracksLeftOut = {17}},
       "Sector $11/0 could not be read from the image: its track is not in the image.\n", 20},
      {"a sector nothing needs", {.damagedSectors = {{30, 3, testing::SectorDamage::BadDataChecksum}}}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = runOn("D.woz", testing::wozImage(volume, testing::WozVersion::Two, c.options), {"DUMPFILES"});
    EXPECT_EQ(outcome.result.status, c.status);
    // An empty message means the damage must have no visible effect: the output must then match
    // the undamaged plain dump's word for word.
    if (c.message.empty()) {
      EXPECT_EQ(outcome.result.output, runOn("D.DSK", volume, {"DUMPFILES"}).result.output);
    } else {
      // On failure the whole output is printed, to show which message appeared instead.
      EXPECT_NE(outcome.result.output.find(c.message), std::string::npos) << outcome.result.output;
    }
  }
}

// A file's data sector that cannot be read fails that file, as a sector off
// the disk does; with KEEPGOING the other files still come out whole.
TEST(Containers, AnUnreadableDataSectorFailsItsFileOnly) {
  DiskBuilder disk;
  disk.addFile("FIRST", testing::kTypeText, DiskBuilder::textContents("ONE\n"));
  testing::FileHandle code = disk.addFile("CODE", testing::kTypeBinary, DiskBuilder::binaryContents(0x300, Bytes(600, 0x11)));
  disk.addFile("LAST", testing::kTypeText, DiskBuilder::textContents("THREE\n"));
  // The second data sector of CODE; it exists because CODE's 600 bytes need more than one 256-byte
  // sector.
  SectorRef bad = code.dataSectors[1];
  EncodingOptions options{.damagedSectors = {{bad.track, bad.sector, testing::SectorDamage::BadDataChecksum}}};
  Bytes image = testing::nibImage(disk.volumeBytes(), testing::NibVariant::Standard, options);
  // KEEPGOING lets the run go on past CODE's failure and write LAST.
  Outcome outcome = runOn("D.nib", image, {"DUMPFILES", "KEEPGOING"});
  // The run still ends with status 20: one file that fails fails the run, even when the rest is
  // written.
  EXPECT_EQ(outcome.result.status, 20);
  EXPECT_NE(outcome.result.output.find("could not be read from the image: data checksum failed.\n"), std::string::npos);
  // CODE is not written at all, not even in part, while FIRST and LAST are written.
  EXPECT_EQ(outcome.written.count("CODE"), 0u);
  EXPECT_EQ(outcome.written.count("FIRST"), 1u);
  EXPECT_EQ(outcome.written.count("LAST"), 1u);
}

TEST(Containers, HeadersThatDoNotHoldAreRefusedInOneLine) {
  const Bytes volume = filesOn(16).volumeBytes();
  struct Case {
    const char* what;
    const char* name;
    Bytes image;
    std::string begins;  // the refusal line begins so
  };
  // Cut to 5,000 bytes, which the later check expects to leave no track with standard sectors.
  Bytes cutWoz = testing::wozImage(volume, testing::WozVersion::Two, {.cutTo = 5000});
  Bytes badVersion = testing::wozImage(volume, testing::WozVersion::Two);
  // Byte 3 of a WOZ 2 image is overwritten with '9', and the refusal is expected to quote that
  // version back as "9".
  badVersion[3] = '9';
  // The 2IMG is cut to 100,000 bytes while its header still gives the full length; 143,424 is the
  // 143,360-byte volume plus the 64 bytes ahead of it.
  Bytes cut2mg = testing::twoImgImage(volume, testing::TwoImgPayload::DosOrder, {.cutTo = 100000});
  const Case cases[] = {
      {"WOZ of an unknown version", "D.woz", badVersion, "The WOZ file \"D.woz\" is of version \"9\""},
      {"2IMG cut short", "D.2mg", cut2mg, "The 2IMG header of \"D.2mg\" says its data runs to byte 143424"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = runOn(c.name, c.image, {});
    // Both refusals end the run with status 20.
    EXPECT_EQ(outcome.result.status, 20);
    EXPECT_TRUE(outcome.result.output.starts_with(c.begins)) << outcome.result.output;
    // Exactly one newline: the refusal is the whole output, with no listing or second message
    // after it.
    EXPECT_EQ(std::count(outcome.result.output.begin(), outcome.result.output.end(), '\n'), 1);
  }
  // A WOZ cut short keeps what it holds: the tracks past its end are
  // unreadable; with none left, the disk holds no sector at all.
  Outcome cut = runOn("D.woz", cutWoz, {});
  // A cut WOZ is not refused outright the way a bad version is: the output warns that the file is
  // cut short and ends with the no-standard-sectors message.
  EXPECT_EQ(cut.result.status, 20);
  EXPECT_NE(cut.result.output.find("The WOZ file is cut short"), std::string::npos);
  EXPECT_TRUE(cut.result.output.ends_with("(WOZ 2) holds no track with standard sectors (a copy-protected or non-DOS "
                                          "disk); only DOS 3.3, DOS 3.2 and ProDOS volumes are read.\n"))
      << cut.result.output;
  // A broken CRC is said, and the disk is read all the same.
  Outcome crc = runOn("D.woz", testing::wozImage(volume, testing::WozVersion::Two, {.brokenCrc = true}), {});
  // A broken CRC only warns: the status is 0 and the word CRC appears somewhere in the output.
  EXPECT_EQ(crc.result.status, 0);
  EXPECT_NE(crc.result.output.find("CRC"), std::string::npos);
}

}  // namespace
}  // namespace brackwater
