// Whole runs on ProDOS volumes: the same volume in every container it comes
// in gives the same catalog and the same files, byte for byte the builder's;
// the switches act on ProDOS files as they do on DOS ones; detection picks
// the file system by content; damaged volumes say what is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

namespace pd = testing::prodos;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

using Outcome = testing::ImageRun;
using testing::runOnImage;

// Every file the builder wrote, by the path DUMPFILES gives it: data forks,
// resource forks beside them as NAME#rsrc.
void collectFiles(const std::vector<pd::FileLayout>& files, const std::string& folder,
                  std::map<std::string, Bytes>& out) {
  for (const pd::FileLayout& file : files) {
    if (file.directory) {
      collectFiles(file.children, folder + file.name + "/", out);
      continue;
    }
    out[folder + file.name] = file.data;
    if (file.resource) out[folder + file.name + "#rsrc"] = *file.resource;
  }
}

std::map<std::string, Bytes> builtFiles(const pd::VolumeLayout& layout) {
  std::map<std::string, Bytes> out;
  collectFiles(layout.files, "", out);
  return out;
}


const std::string kHeading =
    " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE\n\n";
// The catalog of everyKindOfFile() but for its totals.
const std::string kRootLines =
    " HELLO           BAS       1  29-FEB-24 23:59  <NO DATE>            300  A=$0801\n"
    " Sapling.Bin     BIN      17  <NO DATE>        <NO DATE>           8192  A=$2000\n"
    " TREE            NON       6  <NO DATE>        <NO DATE>         132073  A=$0000\n"
    " SPARSE          TXT       8  <NO DATE>        <NO DATE>           5000  R=  80\n"
    " One             DIR       1  <NO DATE>        02-JAN-01 03:04      512\n"
    " EMPTY           TXT       1  <NO DATE>        <NO DATE>              0  R=   0\n"
    "*LOCKED          TXT       1  <NO DATE>        <NO DATE>             20  R=   0\n"
    " Forked          FON       5  <NO DATE>        <NO DATE>            226  A=$0001\n";

std::string expectedCatalog(const std::string& totals) {
  return "/Every.Kind\n\n" + kHeading + kRootLines + "\n" + totals + "\n\n/Every.Kind/One\n\n" + kHeading +
         " TWO             DIR       1  <NO DATE>        <NO DATE>            512\n\n" + totals +
         "\n\n/Every.Kind/One/TWO\n\n" + kHeading +
         " Three           DIR       1  <NO DATE>        <NO DATE>            512\n"
         " X               BIN       1  <NO DATE>        <NO DATE>              1  A=$0000\n\n" +
         totals + "\n\n/Every.Kind/One/TWO/Three\n\n" + kHeading +
         " DEEP.FILE       BIN       3  <NO DATE>        31-DEC-99 00:00      600  A=$0000\n\n" + totals + "\n";
}

TEST(ProdosRuns, EveryContainerGivesTheCatalogAndTheBuildersBytes) {
  const pd::VolumeLayout layout = pd::everyKindOfFile();
  const Bytes blocks = pd::buildVolume(layout).image;
  const Bytes dosOrder = pd::toDosOrder(blocks);
  using testing::TwoImgPayload;
  using testing::WozVersion;
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"V.DSK", dosOrder},
      {"V.DO", dosOrder},
      {"V.PO", blocks},
      {"TURNED.DSK", blocks},  // ProDOS order under a DOS-order name
      {"D.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::DosOrder)},
      {"P.2MG", testing::twoImgImage(dosOrder, TwoImgPayload::ProdosOrder)},
      {"V.NIB", testing::nibImage(dosOrder)},
      {"V1.WOZ", testing::wozImage(dosOrder, WozVersion::One)},
      {"V2.WOZ", testing::wozImage(dosOrder, WozVersion::Two)},
      {"V.PO.GZ", testing::gzipped(blocks)},
  };
  const std::string catalog =
      expectedCatalog("BLOCKS FREE:  227     BLOCKS USED:   53     TOTAL BLOCKS:  280");
  const std::map<std::string, Bytes> files = builtFiles(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome listed = runOnImage(c.name, c.image);
    EXPECT_EQ(listed.result.status, 0);
    EXPECT_EQ(listed.result.output, catalog);
    Outcome dumped = runOnImage(c.name, c.image, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"});
    EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
    EXPECT_EQ(dumped.written, files);
  }
}

TEST(ProdosRuns, LargeBlockImagesAreReadAsTheSmallOne) {
  struct Case {
    const char* name;
    std::uint32_t totalBlocks;
    const char* totals;
  } cases[] = {
      {"V800.PO", 1600, "BLOCKS FREE: 1547     BLOCKS USED:   53     TOTAL BLOCKS: 1600"},
      {"HARD.HDV", 65535, "BLOCKS FREE:65467     BLOCKS USED:   68     TOTAL BLOCKS:65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pd::VolumeLayout layout = pd::everyKindOfFile(c.totalBlocks);
    const Bytes blocks = pd::buildVolume(layout).image;
    Outcome listed = runOnImage(c.name, blocks);
    EXPECT_EQ(listed.result.status, 0);
    EXPECT_EQ(listed.result.output, expectedCatalog(c.totals));
    Outcome dumped = runOnImage(c.name, blocks, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"});
    EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
    EXPECT_EQ(dumped.written, builtFiles(layout));
  }
}

TEST(ProdosRuns, KeepTailWritesEveryAllocatedBlock) {
  const pd::VolumeLayout layout = pd::everyKindOfFile();
  const pd::BuiltVolume built = pd::buildVolume(layout);
  Outcome dumped = runOnImage("V.PO", built.image, {"DUMPFILES", "NOCOMMENT", "KEEPTAIL", "NAMEPREFIX=out/"});
  EXPECT_EQ(dumped.result.status, 0) << dumped.result.output;
  // The file's bytes, then what its last block holds past the end of file.
  const std::map<std::string, std::size_t> sizes = {
      {"HELLO", 512}, {"Sapling.Bin", 8192}, {"LOCKED", 512}, {"One/TWO/Three/DEEP.FILE", 1024},
      {"Forked", 512}, {"Forked#rsrc", 1024}, {"SPARSE", 5120}, {"TREE", 132096}};
  const std::map<std::string, Bytes> files = builtFiles(layout);
  for (const auto& [path, size] : sizes) {
    SCOPED_TRACE(path);
    ASSERT_EQ(dumped.written.count(path), 1u);
    const Bytes& bytes = dumped.written.at(path);
    EXPECT_EQ(bytes.size(), size);
    const Bytes& data = files.at(path);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin()));
  }
  // Without NOCOMMENT a data fork ends in the comment trailer, whose line is
  // the entry's catalog line; a resource fork is written as it is.
  Outcome commented = runOnImage("V.PO", built.image, {"DUMPFILES", "NAMEPREFIX=out/"});
  Bytes hello = files.at("HELLO");
  const std::string trailer =
      "\x1A\r\n HELLO           BAS       1  29-FEB-24 23:59  <NO DATE>            300  A=$0801\r\n";
  hello.insert(hello.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(commented.written.at("HELLO"), hello);
  EXPECT_EQ(commented.written.at("Forked#rsrc"), files.at("Forked#rsrc"));
}

// 10 PRINT "HI" / 20 END, at the usual start $0801.
const Bytes kApplesoft{0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00,
                       0x11, 0x08, 0x14, 0x00, 0x80, 0x00, 0x00, 0x00};

Bytes highText(std::string_view text) {
  Bytes bytes;
  for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c == '\n' ? 0x8D : c | 0x80));
  return bytes;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

pd::VolumeLayout textAndPictures() {
  Bytes records(3 * 16, 0);
  const Bytes alpha = highText("ALPHA\n");
  const Bytes omega = highText("OMEGA\n");
  std::copy(alpha.begin(), alpha.end(), records.begin());
  std::copy(omega.begin(), omega.end(), records.begin() + 32);
  Bytes screen(8192);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7 + i / 40);
  return pd::volume("PICS", 280,
                    {pd::file("HELLO", kApplesoft, 0xFC, 0x0801),
                     pd::directory("TEXTS", {pd::file("NOTES", highText("LINE ONE\nLINE TWO\n"), 0x04),
                                             pd::file("RECORDS", records, 0x04, 16)}),
                     pd::file("PICTURE", screen, 0x06, 0x2000), pd::file("CODE", {0x60}, 0x06, 0x0300)});
}

TEST(ProdosRuns, ExportAndTheTextSwitchesTakeProdosTypes) {
  const Bytes image = pd::buildVolume(textAndPictures()).image;
  Outcome exported = runOnImage("P.PO", image, {"EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(exported.result.status, 0) << exported.result.output;
  EXPECT_EQ(exported.written.at("HELLO.bas"), bytesOf("10  PRINT \"HI\"\n20  END \n"));
  EXPECT_EQ(exported.written.at("TEXTS/NOTES.txt"), bytesOf("LINE ONE\nLINE TWO\n"));
  // One record per line, an unwritten record left out as on DOS.
  EXPECT_EQ(exported.written.at("TEXTS/RECORDS.txt"), bytesOf("ALPHA\nOMEGA\n"));
  const Bytes png = exported.written.at("PICTURE.png");
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(exported.written.at("CODE"), Bytes{0x60});
  EXPECT_EQ(exported.written.size(), 5u);

  Outcome textOnly = runOnImage("P.PO", image, {"DUMPFILES", "NOCOMMENT", "TEXTFILESONLY", "NAMEPREFIX=out/"});
  EXPECT_EQ(textOnly.result.status, 0);
  std::vector<std::string> names;
  for (const auto& [path, bytes] : textOnly.written) names.push_back(path);
  EXPECT_EQ(names, (std::vector<std::string>{"TEXTS/NOTES", "TEXTS/RECORDS"}));
  EXPECT_EQ(textOnly.written.at("TEXTS/NOTES"), highText("LINE ONE\nLINE TWO\n"));
  Outcome converted = runOnImage("P.PO", image, {"DUMPFILES", "NOCOMMENT", "CONVERTTEXT", "NAMEPREFIX=out/"});
  EXPECT_EQ(converted.result.status, 0);
  EXPECT_EQ(converted.written.at("TEXTS/NOTES"), bytesOf("LINE ONE\nLINE TWO\n"));
  EXPECT_EQ(converted.written.at("CODE"), Bytes{0x60});  // not text: as it is
}


// A DOS 3.3 disk of one file, whose track 0 may carry a ProDOS volume
// directory as well.
Bytes dosDisk() {
  testing::DiskBuilder dos;
  dos.addFile("HELLO", testing::kTypeText, testing::DiskBuilder::textContents("HI\n"));
  return dos.volumeBytes();
}

TEST(ProdosRuns, TheFileSystemIsTakenFromTheContent) {
  const Bytes blocks = pd::buildVolume(pd::everyKindOfFile()).image;
  const Bytes dosOrder = pd::toDosOrder(blocks);
  // Track 0 of the ProDOS disk over the DOS disk: both volumes in one dump.
  Bytes hybrid = dosDisk();
  std::copy(dosOrder.begin(), dosOrder.begin() + 16 * 256, hybrid.begin());
  // Without its VTOC the hybrid is read as ProDOS: its volume directory is
  // there, its subdirectory's block is DOS's.
  Bytes hybridWithoutVtoc = hybrid;
  std::fill_n(hybridWithoutVtoc.begin() + 17 * 16 * 256, 256, 0);
  const std::string dosCatalog = runOnImage("D.DSK", dosDisk()).result.output;
  ASSERT_TRUE(dosCatalog.ends_with(" T 002 HELLO                         \n")) << dosCatalog;
  const std::string prodosCatalog =
      expectedCatalog("BLOCKS FREE:  227     BLOCKS USED:   53     TOTAL BLOCKS:  280");
  const std::string notDos = "This doesn't appear to be an Apple DOS 3.3 format disk.\n";
  struct Case {
    const char* name;
    Bytes image;
    int status;
    std::string output;  // the whole output, or its end after "..."
  } cases[] = {
      {"D.DSK", dosDisk(), 0, dosCatalog},
      {"D.PO", testing::prodosOrderImage(dosDisk()), 0, dosCatalog},
      {"P.DSK", dosOrder, 0, prodosCatalog},
      {"P.PO", blocks, 0, prodosCatalog},
      {"TURNED.DSK", blocks, 0, prodosCatalog},
      {"TURNED.PO", dosOrder, 0, prodosCatalog},
      // A VTOC that passes wins: the hybrid is read as DOS, as before.
      {"H.DSK", hybrid, 0, dosCatalog},
      {"H.PO", testing::prodosOrderImage(hybrid), 0, dosCatalog},
      {"BLANK.DSK", Bytes(dosOrder.size(), 0), 20,
       "..." + notDos +
           "The image \"BLANK.DSK\" holds no file system: every byte of it is the same, as on a blank disk; only "
           "DOS 3.3, DOS 3.2 and ProDOS volumes are read.\n"},
      // A block image without a ProDOS volume is refused by its size, as before.
      {"BLANK.PO", Bytes(1600 * 512, 0), 20,
       "File \"BLANK.PO\" isn't a disk image, its size is 819200, not 143360.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = runOnImage(c.name, c.image);
    EXPECT_EQ(run.result.status, c.status);
    if (c.output.starts_with("...")) {
      EXPECT_TRUE(run.result.output.ends_with(c.output.substr(3))) << run.result.output;
    } else {
      EXPECT_EQ(run.result.output, c.output);
    }
  }
  Outcome withoutVtoc = runOnImage("H.DSK", hybridWithoutVtoc);
  EXPECT_EQ(withoutVtoc.result.status, 20);
  EXPECT_TRUE(withoutVtoc.result.output.starts_with(
      "Block $0027 should start a subdirectory but holds no subdirectory header; its entries are not read.\n"
      "/Every.Kind\n\n" + kHeading + kRootLines.substr(0, 81)))
      << withoutVtoc.result.output;
}

TEST(ProdosRuns, DamagedVolumesSayWhatIsWrongAndKeepGoingReadsTheRest) {
  const pd::VolumeLayout layout = pd::everyKindOfFile();
  const pd::BuiltVolume built = pd::buildVolume(layout);
  pd::BuiltVolume offVolume = built;
  pd::setIndexPointer(offVolume, offVolume.placed.at("Sapling.Bin").keyBlock, 3, 5000);
  pd::BuiltVolume loop = built;
  pd::setNextLink(loop, 5, 3);  // the volume directory's last block leads back to its second
  const pd::VolumeLayout large = pd::everyKindOfFile(1600);
  Bytes cut = pd::buildVolume(large).image;
  cut.resize(800 * 512);
  std::map<std::string, Bytes> allButSapling = builtFiles(layout);
  allButSapling.erase("Sapling.Bin");
  struct Case {
    const char* what;
    Bytes image;
    std::string message;
    std::map<std::string, Bytes> keptGoing;  // written under DUMPFILES KEEPGOING NOCOMMENT
  } cases[] = {
      {"index off the volume", offVolume.image,
       "Block $0008 names block $1388, past the volume's 280 blocks.\n", allButSapling},
      {"directory loop", loop.image,
       "The directory chain comes back to block $0003, which was already read; the directory ends here.\n",
       builtFiles(layout)},
      // The volume directory says 1,600 blocks, the file holds 800, every file among them:
      // read as far as it goes, and the run fails.
      {"image shorter than the volume", cut,
       "The image holds 800 of the volume's 1600 blocks: it is cut short, and the blocks past its end cannot be "
       "read.\n",
       builtFiles(large)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome listed = runOnImage("V.PO", c.image);
    EXPECT_EQ(listed.result.status, 20);
    EXPECT_NE(listed.result.output.find(c.message), std::string::npos) << listed.result.output;
    Outcome kept = runOnImage("V.PO", c.image, {"DUMPFILES", "NOCOMMENT", "KEEPGOING", "NAMEPREFIX=out/"});
    EXPECT_EQ(kept.result.status, 20);
    EXPECT_EQ(kept.written, c.keptGoing);
  }
  // Without KEEPGOING the run stops at the broken file, after what came before it.
  Outcome stopped = runOnImage("V.PO", offVolume.image, {"DUMPFILES", "NOCOMMENT", "NAMEPREFIX=out/"});
  EXPECT_EQ(stopped.result.status, 20);
  EXPECT_EQ(stopped.written, (std::map<std::string, Bytes>{{"HELLO", layout.files[0].data}}));
  EXPECT_TRUE(stopped.result.output.ends_with("Block $0008 names block $1388, past the volume's 280 blocks.\n"))
      << stopped.result.output;
}

}  // namespace
}  // namespace brackwater
