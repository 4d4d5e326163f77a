// Whole runs on CP/M volumes of the SoftCard: the same volume in every
// container a 140 KB disk comes in gives the same catalog and the builder's
// bytes; text is exported up to its Ctrl-Z; damaged directories say what is
// wrong, and the rest is read.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/cpm_builder.h"
#include "tests/in_memory_run.h"
#include "tests/json_checker.h"

namespace brackwater {
namespace {

namespace cp = testing::cpm;
using Bytes = std::vector<std::uint8_t>;
using testing::runOnImage;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// What DUMPFILES writes: every record of each file, users 1-15 in folders.
std::map<std::string, Bytes> builtFiles(const cp::VolumeLayout& layout) {
  // Pads the same way buildVolume does: each file is rounded up to whole 128-byte records with its
  // pad byte, so the expected map holds exactly what the blocks hold. User 0 files sit at the top
  // level and the others under userN/, so the two README.TXT files get separate keys.
  std::map<std::string, Bytes> out;
  for (const cp::FileLayout& file : layout.files) {
    Bytes bytes = file.data;
    bytes.resize((bytes.size() + 127) / 128 * 128, file.pad);
    out[(file.user == 0 ? "" : "user" + std::to_string(file.user) + "/") + file.name] = bytes;
  }
  return out;
}

// Used blocks are the 2 directory blocks plus 1+1+40+16+0+1+1+1+1 = 62 for the files, 64 in all.
// ENDFILE is records × 128, so BIG.DAT's 313 records give 40,064, and EXACT.DAT's empty extent
// adds nothing.
const std::string kCatalog =
    "/\n\n"
    " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE\n\n"
    " 0:README.TXT    RW        1  <NO DATE>        <NO DATE>            128  A=$0000\n"
    " 0:PROG.COM      RW        1  <NO DATE>        <NO DATE>            384  A=$0000\n"
    " 0:BIG.DAT       RW       40  <NO DATE>        <NO DATE>          40064  A=$0000\n"
    " 0:EXACT.DAT     RW       16  <NO DATE>        <NO DATE>          16384  A=$0000\n"
    " 0:EMPTY.BAK     RW        0  <NO DATE>        <NO DATE>              0  A=$0000\n"
    "*0:LOCKED.COM    RO        1  <NO DATE>        <NO DATE>            256  A=$0000\n"
    "*0:HIDDEN.SYS    ROS       1  <NO DATE>        <NO DATE>            128  A=$0000\n"
    " 1:NOTES         RW        1  <NO DATE>        <NO DATE>            128  A=$0000\n"
    " 15:README.TXT   RW        1  <NO DATE>        <NO DATE>            128  A=$0000\n\n"
    "BLOCKS FREE:   64     BLOCKS USED:   64     TOTAL BLOCKS:  128\n";

TEST(CpmBuilder, PutsTheDirectoryAndBlocksWhereTheSoftCardDoes) {
  // Entry 0 is the first 32 bytes of DOS sector 0 of track 3; block 2
  // begins in DOS sector 11 and its second 256 bytes are in sector 2.
  EXPECT_EQ(cp::imageOffset(0, 0), 3u * 4096);
  EXPECT_EQ(cp::imageOffset(0, 256), 3u * 4096 + 6 * 256);
  EXPECT_EQ(cp::imageOffset(2, 0), 3u * 4096 + 11 * 256);
  EXPECT_EQ(cp::imageOffset(2, 256), 3u * 4096 + 2 * 256);
  // Four blocks fill a 4 KB track, so block 4 starts track 4 at DOS sector 0.
  EXPECT_EQ(cp::imageOffset(4, 0), 4u * 4096);
}

TEST(CpmRuns, EveryContainerGivesTheCatalogAndTheBuildersBytes) {
  const cp::VolumeLayout layout = cp::everyKindOfFile();
  const Bytes dosOrder = cp::buildVolume(layout).image;
  // Converted from the DOS-order image, so every case carries the same volume.
  const Bytes prodosOrder = testing::prodosOrderImage(dosOrder);
  using testing::TwoImgPayload;
  using testing::WozVersion;
  // C.DSK and C.DO hold identical bytes under two names, and the gzip case wraps the DOS-order
  // dump.
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"C.DSK", dosOrder},
      {"C.DO", dosOrder},
      {"C.PO", prodosOrder},
      {"D.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::DosOrder)},
      {"P.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::ProdosOrder)},
      {"C.NIB", testing::nibImage(dosOrder)},
      {"C1.WOZ", testing::wozImage(dosOrder, WozVersion::One)},
      {"C2.WOZ", testing::wozImage(dosOrder, WozVersion::Two)},
      {"C.DSK.GZ", testing::gzipped(dosOrder)},
  };
  const std::map<std::string, Bytes> files = builtFiles(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ImageRun listed = runOnImage(c.name, c.image);
    EXPECT_EQ(listed.result.status, 0);
    // The listing must match kCatalog exactly, whatever the container.
    EXPECT_EQ(listed.result.output, kCatalog);
    testing::ImageRun dumped = runOnImage(c.name, c.image, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"});
    EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
    // Every file, padded to whole records, and no other file.
    EXPECT_EQ(dumped.written, files);
  }
}

// EXPORT cuts text at the first Ctrl-Z, turns the CR LF that cpmText wrote back into LF, and adds
// .txt to text file names; binary files keep their whole last record, and the empty file is
// exported empty.
TEST(CpmRuns, ExportEndsTextAtCtrlZAndKeepTypesTagsEveryFileZero) {
  const cp::VolumeLayout layout = cp::everyKindOfFile();
  const Bytes image = cp::buildVolume(layout).image;
  testing::ImageRun exported = runOnImage("C.DSK", image, {"EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(exported.result.status, 0) << exported.result.output;
  EXPECT_EQ(exported.written.at("README.TXT.txt"), bytesOf("Hello from CP/M\n  indented line\n"));
  EXPECT_EQ(exported.written.at("user1/NOTES.txt"), bytesOf("user one\n"));
  EXPECT_EQ(exported.written.at("user15/README.TXT.txt"), bytesOf("the other readme\n"));
  // Binary files whole, to the end of their last record.
  const std::map<std::string, Bytes> files = builtFiles(layout);
  EXPECT_EQ(exported.written.at("PROG.COM"), files.at("PROG.COM"));
  EXPECT_EQ(exported.written.at("BIG.DAT"), files.at("BIG.DAT"));
  EXPECT_EQ(exported.written.at("EMPTY.BAK"), Bytes{});

  testing::ImageRun typed = runOnImage("C.DSK", image, {"DUMPFILES", "NOCOMMENT", "KEEPTYPES", "NAMEPREFIX=out/"});
  EXPECT_EQ(typed.result.status, 0);
  // Equal sizes mean KEEPTYPES writes no extra file; each name gets the suffix #000000.
  EXPECT_EQ(typed.written.size(), files.size());
  for (const auto& [path, bytes] : files) EXPECT_EQ(typed.written.at(path + "#000000"), bytes) << path;
}

TEST(CpmRuns, JsonNamesTheFileSystemAndEachFilesKind) {
  const Bytes image = cp::buildVolume(cp::everyKindOfFile()).image;
  testing::ImageRun json = runOnImage("C.DSK", image, {"JSON"});
  EXPECT_EQ(json.result.status, 0);
  const std::string& out = json.result.output;
  EXPECT_NE(out.find("\"file_system\":\"CP/M\""), std::string::npos) << out;
  std::string error;
  EXPECT_TRUE(testing::parseJson(out, &error)) << error;  // one document, no key twice
  EXPECT_NE(out.find("\"path\":\"user15/README.TXT\",\"name\":\"15:README.TXT\""), std::string::npos) << out;
  // 40,064 is BIG.DAT's 313 records × 128.
  EXPECT_NE(out.find("\"eof\":40064"), std::string::npos);
  // HIDDEN.SYS is both read-only and system.
  EXPECT_NE(out.find("\"native_kind\":\"read-only system file\""), std::string::npos);
}

// A directory entry's fields set in place.
void setByte(cp::BuiltVolume& volume, int entry, std::size_t field, std::uint8_t value) {
  volume.entry(entry)[field] = value;
}

TEST(CpmRuns, DamagedDirectoriesAreReportedAndTheRestIsRead) {
  const cp::VolumeLayout layout = cp::everyKindOfFile();
  const cp::BuiltVolume built = cp::buildVolume(layout);
  // Directory entry indices: PROG.COM's only extent, BIG.DAT's second and third extents, and user
  // 0's README.TXT.
  const int prog = built.entries.at("0:PROG.COM")[0];
  const int big1 = built.entries.at("0:BIG.DAT")[1];
  const int big2 = built.entries.at("0:BIG.DAT")[2];
  const int readme = built.entries.at("0:README.TXT")[0];

  cp::BuiltVolume pastVolume = built;  // the file's block past the disk's 128
  // 200 is $C8, the block named in the expected message; the volume has blocks 0-127.
  setByte(pastVolume, prog, cp::kMap, 200);
  cp::BuiltVolume overlap = built;  // PROG.COM's block is README.TXT's too
  // PROG.COM's three records fit in one block, so replacing slot 0 points the whole file into
  // README.TXT's block.
  setByte(overlap, prog, cp::kMap, static_cast<std::uint8_t>(built.blocks.at("0:README.TXT")[0]));
  cp::BuiltVolume wild = built;  // BIG.DAT's third extent numbered 20
  setByte(wild, big2, cp::kExtentLow, 20);
  cp::BuiltVolume repeated = built;  // BIG.DAT's second extent given twice, its third missing
  setByte(repeated, big2, cp::kExtentLow, 1);
  cp::BuiltVolume looping = built;  // the second extent's map names its own first block again
  // blocks[16] is the first block of BIG.DAT's second extent, because its first extent took
  // blocks[0] through blocks[15]; slot 1 of that extent now repeats its own slot 0.
  setByte(looping, big1, cp::kMap + 1, static_cast<std::uint8_t>(built.blocks.at("0:BIG.DAT")[16]));
  cp::BuiltVolume inDirectory = built;  // README.TXT's block is the directory's
  // Block 1 is the directory's second block.
  setByte(inDirectory, readme, cp::kMap, 1);

  std::map<std::string, Bytes> files = builtFiles(layout);
  std::map<std::string, Bytes> withoutProg = files;
  withoutProg.erase("PROG.COM");
  std::map<std::string, Bytes> overlapFiles = files;
  // Read from README.TXT's block, PROG.COM's 384 bytes are README's one padded record followed by
  // two records of the $E5 that fills the rest of that block.
  overlapFiles["PROG.COM"] = Bytes(files.at("README.TXT").begin(), files.at("README.TXT").end());
  overlapFiles["PROG.COM"].resize(384, 0xE5);
  std::map<std::string, Bytes> wildFiles = files;
  // Cutting BIG.DAT at 32,768 bytes keeps only extents 0 and 1, which is what both the wild extent
  // and the repeated extent leave readable.
  wildFiles["BIG.DAT"].resize(2 * 16384);

  struct Case {
    const char* what;
    Bytes image;
    // The status of the plain listing: 20 only when a block lies past the volume.
    int listStatus;
    std::string message;  // in the listing, or (CHECK) in the check's words
    std::string finding;
    std::map<std::string, Bytes> keptGoing;  // written under DUMPFILES KEEPGOING NOCOMMENT
  } cases[] = {
      {"a file past the volume", pastVolume.image, 20, "Block $0000 names block $00C8, past the volume's 128 blocks.\n",
       "Extent 0 of PROG.COM (its entry in directory block $0000) names block $00C8,",
       withoutProg},
      {"overlapping files", overlap.image, 0, "", "Block $0002 is claimed by both README.TXT and PROG.COM;",
       overlapFiles},
      {"a wild extent", wild.image, 0, "",
       "Extent 20 of BIG.DAT (its entry in directory block $0000) lies past the 128 KB",
       wildFiles},
      {"a repeated extent", repeated.image, 0, "", "Extent 1 of BIG.DAT (its entry in directory block $0000) is given by two",
       wildFiles},
      {"a looping extent", looping.image, 0, "", "claimed by both BIG.DAT and BIG.DAT;", {}},
      {"a block in the directory", inDirectory.image, 0, "",
       "Block $0001 is claimed by both the volume directory and README.TXT;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ImageRun listed = runOnImage("C.DSK", c.image);
    EXPECT_EQ(listed.result.status, c.listStatus);
    // An empty message always matches, because find of an empty string returns 0; for those cases
    // this step checks the status alone.
    EXPECT_NE(listed.result.output.find(c.message), std::string::npos) << listed.result.output;
    testing::ImageRun checked = runOnImage("C.DSK", c.image, {"CHECK"});
    // CHECK reports every one of these damages with a nonzero status.
    EXPECT_NE(checked.result.status, 0);
    EXPECT_NE(checked.result.output.find(c.finding), std::string::npos) << checked.result.output;
    // The cases with no expected files, the looping extent and the block in the directory, skip
    // the KEEPGOING dump.
    if (c.keptGoing.empty()) continue;
    testing::ImageRun kept = runOnImage("C.DSK", c.image, {"DUMPFILES", "NOCOMMENT", "KEEPGOING", "NAMEPREFIX=out/"});
    EXPECT_EQ(kept.written, c.keptGoing);
  }
}

TEST(CpmRuns, BlankAndReservedEntriesMakeNoFiles) {
  // A freshly formatted disk: $E5 throughout, a CP/M volume of no files.
  testing::ImageRun blank = runOnImage("E.DSK", Bytes(143360, 0xE5));
  EXPECT_EQ(blank.result.status, 0);
  EXPECT_TRUE(blank.result.output.ends_with("BLOCKS FREE:  126     BLOCKS USED:    2     TOTAL BLOCKS:  128\n"))
      << blank.result.output;
  // A user-31 entry reserving blocks, a CP/M 3 label and date stamps: no
  // files, their blocks kept from the free count.
  cp::VolumeLayout layout;
  layout.files.push_back(cp::file("A.TXT", cp::cpmText("a\n")));
  cp::BuiltVolume built = cp::buildVolume(layout);
  // Entry 1 becomes a user-31 entry with 128 records that maps blocks 10-25 (16 blocks); entry 0
  // remains A.TXT's.
  std::uint8_t* reserved = built.entry(1);
  std::fill(reserved, reserved + 32, 0);
  reserved[0] = 31;
  // copy_n copies the 11 name characters and not the literal's terminating nul.
  std::copy_n("DOS 3.3    ", 11, reserved + 1);
  reserved[cp::kRecords] = 128;
  for (int slot = 0; slot < 16; ++slot) reserved[cp::kMap + static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(10 + slot);
  std::uint8_t* label = built.entry(2);
  std::fill(label, label + 32, 0);
  label[0] = 0x20;
  std::copy_n("LABEL      ", 11, label + 1);
  // Only byte 0 of entry 3 is set; its other bytes keep the $E5 the builder left in unused
  // entries.
  built.entry(3)[0] = 0x21;
  testing::ImageRun listed = runOnImage("R.DSK", built.image);
  EXPECT_EQ(listed.result.status, 0);
  EXPECT_NE(listed.result.output.find(" 0:A.TXT"), std::string::npos);
  // 19 used = 2 directory blocks + 1 block for A.TXT + 16 reserved by entry 1, so 128 - 19 = 109
  // are free.
  EXPECT_TRUE(listed.result.output.ends_with("BLOCKS FREE:  109     BLOCKS USED:   19     TOTAL BLOCKS:  128\n"))
      << listed.result.output;
}

}  // namespace
}  // namespace brackwater
