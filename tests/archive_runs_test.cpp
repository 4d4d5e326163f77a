// Whole runs on archives: a disk inside an archive (NuFX disk record,
// DiskCopy 4.2, a Binary II of one image) reads as the disk itself would;
// an archive of files lists in the ProDOS catalog form and writes each
// record's forks byte for byte; a damaged record is named and not written
// while the rest of the archive is still read.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "archive/zip/zip.h"
#include "tests/binary2_builder.h"
#include "tests/container_encoders.h"
#include "tests/diskcopy_builder.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"
#include "tests/nufx_builder.h"
#include "tests/prodos_builder.h"
#include "tests/zip_builder.h"

namespace brackwater {
namespace {

namespace pd = testing::prodos;
namespace nx = testing::nufx;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

using Outcome = testing::ImageRun;
using testing::runOnImage;

const std::vector<std::string> kDump = {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"};

// A disk in every archive that carries one gives what the disk gives.
TEST(ArchiveRuns, ADiskInsideAnArchiveIsReadAsTheDisk) {
  const pd::VolumeLayout small = pd::everyKindOfFile();
  const Bytes blocks = pd::buildVolume(small).image;
  const Bytes large = pd::buildVolume(pd::everyKindOfFile(1600)).image;
  testing::DiskCopyFields copy;
  copy.blocks = large;
  testing::Binary2File wrapped;
  wrapped.name = "DISK.PO";
  wrapped.fileType = 0xE0;
  wrapped.data = blocks;
  struct Case {
    const char* name;
    Bytes plain;    // the disk as a file of its own
    const char* plainName;
    Bytes archive;
  };
  const Case cases[] = {
      {"D.SDK", blocks, "D.PO", nx::buildArchive(nx::archiveOf({nx::diskRecord("D", blocks, 3, 280, 512)}))},
      {"LZW1.SDK", blocks, "D.PO", nx::buildArchive(nx::archiveOf({nx::diskRecord("D", blocks, 2, 280, 512)}))},
      {"PLAIN.SDK", blocks, "D.PO", nx::buildArchive(nx::archiveOf({nx::diskRecord("D", blocks, 0, 280, 512)}))},
      {"D.SDK.GZ", blocks, "D.PO",
       testing::gzipped(nx::buildArchive(nx::archiveOf({nx::diskRecord("D", blocks, 3, 280, 512)})))},
      {"BIG.SDK", large, "BIG.PO", nx::buildArchive(nx::archiveOf({nx::diskRecord("D", large, 3, 1600, 512)}))},
      {"D.IMAGE", large, "BIG.PO", testing::buildDiskCopy(copy)},
      {"D.BNY", blocks, "D.PO", testing::buildBinary2({wrapped})},
      // The member's name, not the zip's, decides a 140 KB dump's order.
      {"D.ZIP", blocks, "D.PO",
       testing::buildZip({{"disks/", {}, true, true}, {"__MACOSX/._D.PO", {1, 2}}, {"disks/D.PO", blocks}})},
      {"NESTED.ZIP", blocks, "D.PO",
       testing::buildZip({{"D.SDK.GZ", testing::gzipped(nx::buildArchive(
                                           nx::archiveOf({nx::diskRecord("D", blocks, 3, 280, 512)})))}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A static build reads no zip files.
    if (std::string_view(c.name).ends_with(".ZIP") && !zip::readsZipFiles()) continue;
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, kDump}) {
      Outcome fromPlain = runOnImage(c.plainName, c.plain, options);
      Outcome fromArchive = runOnImage(c.name, c.archive, options);
      EXPECT_EQ(fromArchive.result.status, 0) << fromArchive.result.output;
      // The catalog's first line names the volume, not the file: the same.
      EXPECT_EQ(fromArchive.result.output, fromPlain.result.output);
      EXPECT_EQ(fromArchive.written, fromPlain.written);
    }
  }
}

// A DOS 3.3 disk in a .sdk: ProDOS block order, put back in DOS order.
TEST(ArchiveRuns, ADos33DiskInASdkKeepsItsFiles) {
  testing::DiskBuilder disk = testing::buildSampleDisk();
  const Bytes dosOrder = disk.bytes();
  const Bytes blocks = testing::prodosOrderImage(dosOrder);
  const Bytes sdk = nx::buildArchive(nx::archiveOf({nx::diskRecord("SAMPLE", blocks, 3, 280, 512)}));
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, kDump}) {
    Outcome fromPlain = runOnImage("S.DSK", dosOrder, options);
    Outcome fromArchive = runOnImage("S.SDK", sdk, options);
    EXPECT_EQ(fromArchive.result.status, fromPlain.result.status);
    EXPECT_EQ(fromArchive.result.output, fromPlain.result.output);
    EXPECT_EQ(fromArchive.written, fromPlain.written);
  }
}

nx::RecordLayout namedFile(const std::string& name, const Bytes& data, std::uint16_t format, std::uint32_t type,
                           std::uint32_t aux) {
  nx::RecordLayout record = nx::fileRecord(name, data, format);
  record.fileType = type;
  record.auxType = aux;
  return record;
}

TEST(ArchiveRuns, ARecordsArchiveListsAndWritesEveryFork) {
  const Bytes text = {'H', 'I', 0x8D, 'T', 'H', 'E', 'R', 'E', 0x8D};
  const Bytes code = nx::varied(9000, 40);
  const Bytes fork = nx::varied(700, 7, 3);
  nx::RecordLayout forked = namedFile("GAMES:Forked", code, 3, 0xB3, 0xDB07);
  forked.storageType = 5;
  forked.threads.push_back(nx::resourceThread(fork, 2));
  const Bytes archive = nx::buildArchive(nx::archiveOf({
      namedFile("READ.ME", text, 0, 0x04, 0),
      namedFile("GAMES:Code.Bin", code, 3, 0x06, 0x2000),
      forked,
      namedFile("GAMES:..:../x", text, 2, 0x04, 0),  // names that must not leave the output folder
  }));
  Outcome listed = runOnImage("A.SHK", archive);
  EXPECT_EQ(listed.result.status, 0) << listed.result.output;
  const std::string heading = " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE\n\n";
  EXPECT_NE(listed.result.output.find("A.SHK\n\n" + heading + " READ.ME         TXT       1"), std::string::npos)
      << listed.result.output;
  EXPECT_NE(listed.result.output.find("A.SHK/GAMES\n\n" + heading + " Code.Bin        BIN      18"),
            std::string::npos);
  EXPECT_NE(listed.result.output.find("A=$2000"), std::string::npos);

  Outcome dumped = runOnImage("A.SHK", archive, kDump);
  EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
  const std::map<std::string, Bytes> expected = {
      {"READ.ME", text},
      {"GAMES/Code.Bin", code},
      {"GAMES/Forked", code},
      {"GAMES/Forked#rsrc", fork},
      {"GAMES/__/.._x", text},
  };
  EXPECT_EQ(dumped.written, expected);

  Outcome typed = runOnImage("A.SHK", archive, {"DUMPFILES", "NOCOMMENT", "KEEPTYPES", "NAMEPREFIX=out/"});
  EXPECT_EQ(typed.written.count("GAMES/Code.Bin#062000"), 1u);
  EXPECT_EQ(typed.written.count("GAMES/Forked#b3db07r"), 1u);

  Outcome json = runOnImage("A.SHK", archive, {"JSON"});
  EXPECT_NE(json.result.output.find(R"("container":"NuFX","file_system":"NuFX","records":4)"), std::string::npos)
      << json.result.output;
  EXPECT_NE(json.result.output.find(R"("path":"GAMES/Code.Bin")"), std::string::npos);
  EXPECT_NE(json.result.output.find(R"("compression":"LZW/2")"), std::string::npos);
  Outcome gz = runOnImage("A.SHK.GZ", testing::gzipped(nx::wrapBinaryII(archive)), {"JSON"});
  EXPECT_NE(gz.result.output.find(R"("container":["gzip","NuFX"])"), std::string::npos) << gz.result.output;
}

// Names from anywhere: control characters are shown and written as '?',
// and a name cut to the listing's width never splits a character.
TEST(ArchiveRuns, NamesWithControlCharactersAreShownSafely) {
  const Bytes data = {1, 2, 3};
  const std::string longName = "A" + std::string(16, '\xE9');  // Mac OS Roman: E grave
  // A folder name far longer than any path: cut, never inside a character.
  const std::string deepName = "A" + std::string(1500, '\xE9') + ":FILE";
  nx::RecordLayout deep = namedFile(deepName, data, 0, 0x06, 0);
  deep.threads[0] = nx::nameThread(deepName, static_cast<std::uint32_t>(deepName.size()));
  const Bytes archive = nx::buildArchive(nx::archiveOf({namedFile("BELL\x07NAME", data, 0, 0x06, 0),
                                                        namedFile(longName, data, 0, 0x06, 0), deep}));
  Outcome dumped = runOnImage("N.SHK", archive, kDump);
  EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
  EXPECT_EQ(dumped.written.count("BELL?NAME"), 1u);
  EXPECT_EQ(dumped.result.output.find('\x07'), std::string::npos);
  std::string shown = "A";
  for (int i = 0; i < 14; ++i) shown += "\xC3\x88";  // 29 bytes of UTF-8: the 15th character does not fit
  EXPECT_NE(dumped.result.output.find(" " + shown + " BIN"), std::string::npos) << dumped.result.output;
  // Every byte of the output belongs to a whole UTF-8 character.
  const std::string& out = dumped.result.output;
  for (std::size_t i = 0; i < out.size();) {
    const auto lead = static_cast<unsigned char>(out[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    ASSERT_NE(length, 0u) << "at " << i;
    ASSERT_LE(i + length, out.size());
    for (std::size_t k = 1; k < length; ++k) ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80);
    i += length;
  }
}

TEST(ArchiveRuns, ABinaryIIArchiveListsItsFoldersAndExpandsSqueezedFiles) {
  testing::Binary2File folder;
  folder.name = "DOCS";
  folder.directory = true;
  testing::Binary2File inside;
  inside.name = "DOCS/NOTES";
  inside.fileType = 0x04;
  inside.data = Bytes(3000, 'A');
  inside.squeezed = true;
  testing::Binary2File top;
  top.name = "RUN";
  top.fileType = 0x06;
  top.auxType = 0x0803;
  top.data = nx::varied(600, 9);
  const Bytes archive = testing::buildBinary2({top, folder, inside});
  Outcome dumped = runOnImage("B.BNY", archive, kDump);
  EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
  const std::map<std::string, Bytes> expected = {{"RUN", top.data}, {"DOCS/NOTES", inside.data}};
  EXPECT_EQ(dumped.written, expected);
  EXPECT_NE(dumped.result.output.find("B.BNY/DOCS\n"), std::string::npos) << dumped.result.output;
}

// Damage: the record is named and not written; KEEPGOING writes the rest.
TEST(ArchiveRuns, DamagedArchivesNameWhatIsWrongAndKeepTheRest) {
  const Bytes good = nx::varied(2000, 30);
  nx::RecordLayout badCrc = namedFile("BAD", good, 3, 0x06, 0);
  badCrc.threads[1].crc = 0x1234;
  nx::RecordLayout unknownFormat = namedFile("ODD", good, 0, 0x06, 0);
  unknownFormat.threads[1].stored = good;
  unknownFormat.threads[1].format = 9;
  nx::RecordLayout badHeader = namedFile("HDR", good, 0, 0x06, 0);
  badHeader.breakHeaderCrc = true;
  struct Case {
    const char* name;
    nx::RecordLayout damaged;
    const char* words;
  } cases[] = {
      {"crc", badCrc, "The archive's record \"BAD\" is damaged: its data fork does not match its thread's CRC; "
                      "nothing of it is written."},
      {"format", unknownFormat, "\"ODD\" is damaged: its data fork is compressed in thread format 9"},
      {"header", badHeader, "\"HDR\" is damaged: its data fork cannot be trusted: the record's header fails its CRC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes archive = nx::buildArchive(nx::archiveOf({namedFile("FIRST", good, 3, 0x06, 0), c.damaged,
                                                          namedFile("LAST", good, 2, 0x06, 0)}));
    Outcome stopped = runOnImage("D.SHK", archive, kDump);
    EXPECT_EQ(stopped.result.status, 20);
    EXPECT_NE(stopped.result.output.find(c.words), std::string::npos) << stopped.result.output;
    // A listing reads the headers only, as ShrinkIt's catalog does; CHECK
    // expands and checks every fork.
    Outcome listed = runOnImage("D.SHK", archive);
    EXPECT_EQ(listed.result.status, std::string_view(c.name) == "header" ? 20 : 0) << listed.result.output;
    // A header that fails its CRC is known from the header alone: the
    // listing stops there as for any file that fails.
    EXPECT_EQ(listed.result.output.find(" LAST ") != std::string::npos, std::string_view(c.name) != "header");
    Outcome checked = runOnImage("D.SHK", archive, {"CHECK", "KEEPGOING"});
    EXPECT_EQ(checked.result.status, 20);
    EXPECT_NE(checked.result.output.find(c.words), std::string::npos) << checked.result.output;
    Outcome kept = runOnImage("D.SHK", archive, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/", "KEEPGOING"});
    EXPECT_EQ(kept.result.status, 20);
    const std::map<std::string, Bytes> expected = {{"FIRST", good}, {"LAST", good}};
    EXPECT_EQ(kept.written, expected);
  }

  // Cut short: the records before the cut stand, the run fails and says so.
  Bytes whole = nx::buildArchive(nx::archiveOf({namedFile("FIRST", good, 0, 0x06, 0),
                                                namedFile("LAST", good, 0, 0x06, 0)}));
  whole.resize(whole.size() - 100);
  Outcome cut = runOnImage("C.SHK", whole, kDump);
  EXPECT_EQ(cut.result.status, 20);
  EXPECT_EQ(cut.written.count("FIRST"), 1u);
  EXPECT_NE(cut.result.output.find("The archive is damaged: it is cut short"), std::string::npos)
      << cut.result.output;

  // A DiskCopy image whose checksum is wrong is still read, with a warning.
  testing::DiskCopyFields copy;
  copy.blocks = pd::buildVolume(pd::everyKindOfFile(1600)).image;
  copy.dataChecksum = 0x12345678;
  Outcome checked = runOnImage("W.IMAGE", testing::buildDiskCopy(copy));
  EXPECT_EQ(checked.result.status, 0);
  EXPECT_NE(checked.result.output.find("data checksum is $12345678"), std::string::npos) << checked.result.output;
}

TEST(ArchiveRuns, AZipOfSeveralImagesListsThemAndReadsNone) {
  if (!zip::readsZipFiles()) GTEST_SKIP() << "this build reads no zip files (it is linked statically)";
  const Bytes blocks = pd::buildVolume(pd::everyKindOfFile()).image;
  const Bytes zip = testing::buildZip({{"ONE.PO", blocks}, {"TWO.PO", blocks, false}});
  Outcome listed = runOnImage("TWO.ZIP", zip, kDump);
  EXPECT_EQ(listed.result.status, 20);
  EXPECT_NE(listed.result.output.find("  ONE.PO: 143,360 bytes (deflate)\n  TWO.PO: 143,360 bytes (stored)\n"),
            std::string::npos)
      << listed.result.output;
  EXPECT_NE(listed.result.output.find("The zip file \"TWO.ZIP\" holds 2 files;"), std::string::npos);
  EXPECT_TRUE(listed.written.empty());

  Outcome nested = runOnImage("N.ZIP", testing::buildZip({{"D.SDK.GZ", testing::gzipped(nx::buildArchive(nx::archiveOf(
                                                                        {nx::diskRecord("D", blocks, 3, 280, 512)})))}}),
                         {"JSON"});
  EXPECT_NE(nested.result.output.find(R"("container":["zip","gzip","NuFX","ProDOS-order dump"])"), std::string::npos)
      << nested.result.output;
}

}  // namespace
}  // namespace brackwater
