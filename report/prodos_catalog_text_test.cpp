// The ProDOS catalog's lines, column by column, from entries as the volume
// hands them out.

#include "report/prodos_catalog_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/dos/quiet_volume_events.h"
#include "fs/file_types.h"
#include "fs/prodos/prodos_volume.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

using namespace brackwater::testing::prodos;

// Every entry of the volume, depth first.
std::vector<FileEntry> entriesOf(const BuiltVolume& built) {
  // The built image's bytes are held as blocks and opened with quiet events. A volume that fails
  // to open is recorded as a failure and returns no entries, so the size assertion stops the test
  // instead of an out-of-range index.
  BlockImage image;
  image.holdBytes(built.image, 0, built.totalBlocks);
  QuietVolumeEvents quiet;
  std::unique_ptr<ProdosVolume> volume = openProdosVolume(image, quiet);
  EXPECT_TRUE(volume);
  std::vector<FileEntry> entries;
  if (!volume) return entries;
  // Depth first puts each directory's entries right after its own line, which the fixed indices
  // below depend on.
  volume->setWalkOrder(Volume::WalkOrder::DepthFirst);
  volume->walk([&](VolumeEntry& entry) {
    entries.push_back(entry.describe());
    return true;
  });
  return entries;
}

TEST(ProdosCatalogText, LinesOfASampleVolume) {
  VolumeLayout layout = everyKindOfFile();
  // These two stamps are the ones expected on the LOCKED line checked for entries[10], because
  // walk order is not layout order.
  layout.files[6].created = Stamp{2005, 6, 7, 8, 9};
  layout.files[6].modified = Stamp{1984, 6, 18, 13, 35};
  const std::vector<FileEntry> entries = entriesOf(buildVolume(layout));
  ASSERT_GE(entries.size(), 12u);
  EXPECT_EQ(prodosCatalogHeading().view(),
            " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE");
  EXPECT_EQ(entries[6].path.view(), "One/TWO/Three");
  EXPECT_EQ(entries[6].hostFolders.view(), "One/TWO/");
  // Columns:   1     name      17  type, blocks  30 modified      47 created        63 eof    73 subtype
  const std::string lines[] = {
      " HELLO           BAS       1  29-FEB-24 23:59  <NO DATE>            300  A=$0801",
      " Sapling.Bin     BIN      17  <NO DATE>        <NO DATE>           8192  A=$2000",
      " TREE            NON       6  <NO DATE>        <NO DATE>         132073  A=$0000",
      " SPARSE          TXT       8  <NO DATE>        <NO DATE>           5000  R=  80",
      " One             DIR       1  <NO DATE>        02-JAN-01 03:04      512",
  };
  // Four of these lines run through the subtype column. The DIR line has no subtype, so it ends at
  // its end-of-file digits in column 70.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(prodosCatalogLine(entries[i]).view(), lines[i]);
  // HELLO's seven-character A= subtype, starting at column 73, makes its line the full 80 columns.
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(prodosCatalogLine(entries[10]).view(),
            "*LOCKED          TXT       1  18-JUN-84 13:35  07-JUN-05 08:09       20  R=   0");
  EXPECT_EQ(prodosCatalogLine(entries[11]).view(),
            " Forked          FON       5  <NO DATE>        <NO DATE>            226  A=$0001");
  EXPECT_EQ(prodosCatalogTotals(225, 280).view(), "BLOCKS FREE:  225     BLOCKS USED:   55     TOTAL BLOCKS:  280");
  // Five-digit counts fill their width of five, so no blank follows each colon; 65535 - 65000
  // gives 535 used.
  EXPECT_EQ(prodosCatalogTotals(65000, 65535).view(),
            "BLOCKS FREE:65000     BLOCKS USED:  535     TOTAL BLOCKS:65535");
}

TEST(ProdosCatalogText, TypesAndDatesAsTheCatalogShowsThem) {
  DateStamp impossible;
  impossible.present = true;
  impossible.month = 13;
  // A present stamp with month 13 and a default stamp both come out as <NO DATE>.
  EXPECT_EQ(prodosCatalogDate(impossible).view(), "<NO DATE>");
  EXPECT_EQ(prodosCatalogDate(DateStamp{}).view(), "<NO DATE>");
  // Codes with no abbreviation show as $ and two hex digits; OS has only two letters.
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x00, "NON"}, {0x04, "TXT"}, {0x06, "BIN"}, {0x0F, "DIR"}, {0x19, "ADB"}, {0xB3, "S16"}, {0xE0, "LBR"},
      {0xF2, "$F2"}, {0xF9, "OS"},  {0xFA, "INT"}, {0xFC, "BAS"}, {0xFF, "SYS"}, {0x02, "$02"}, {0xAB, "$AB"},
  };
  // int{type} makes a failure print the code as a number rather than as a character.
  for (const auto& [type, letters] : cases) EXPECT_EQ(prodos::fileTypeLetters(type), letters) << int{type};
}

}  // namespace
}  // namespace brackwater
