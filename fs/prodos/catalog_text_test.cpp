// The catalog's lines, column by column.

#include "fs/prodos/catalog_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/prodos/file_types.h"
#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// The stamps set on file 6 are meant to show up later, on the LOCKED line: 2005 is printed as year
// 05 and 1984 as year 84.
TEST(ProdosCatalogText, LinesOfASampleVolume) {
  VolumeLayout layout = everyKindOfFile();
  layout.files[6].created = Stamp{2005, 6, 7, 8, 9};
  layout.files[6].modified = Stamp{1984, 6, 18, 13, 35};
  const BuiltVolume built = buildVolume(layout);
  const Tree tree = readTree(BlockImageSource(built.image)).value();
  // An empty path gives only the volume name after the slash. Each name in pathOf's list adds
  // another "/" and that name.
  EXPECT_EQ(catalogPathLine(tree.volume.name, {}), "/Every.Kind");
  EXPECT_EQ(catalogPathLine(tree.volume.name, tree.pathOf(6)), "/Every.Kind/One/TWO/Three");
  // The heading's words sit over the same columns the entry lines use, so the two must be changed
  // together.
  EXPECT_EQ(catalogHeading(),
            " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE");
  // Columns:   1     name      17  type, blocks  30 modified      47 created        63 eof    73 subtype
  const std::string lines[] = {
      " HELLO           BAS       1  29-FEB-24 23:59  <NO DATE>            300  A=$0801",
      " Sapling.Bin     BIN      17  <NO DATE>        <NO DATE>           8192  A=$2000",
      " TREE            NON       6  <NO DATE>        <NO DATE>         132073  A=$0000",
      " SPARSE          TXT       8  <NO DATE>        <NO DATE>           5000  R=  80",
      " One             DIR       1  <NO DATE>        02-JAN-01 03:04      512",
  };
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(catalogLine(tree.entries[i]), lines[i]);
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(catalogLine(tree.entries[10]),
            "*LOCKED          TXT       1  18-JUN-84 13:35  07-JUN-05 08:09       20  R=   0");
  EXPECT_EQ(catalogLine(tree.entries[11]),
            " Forked          FON       5  <NO DATE>        <NO DATE>            512  A=$0001");
  // Blocks used is total minus free, so 280 - 225 = 55. Each number is right aligned in a
  // five-column field after its colon.
  EXPECT_EQ(catalogTotals(225, 280), "BLOCKS FREE:  225     BLOCKS USED:   55     TOTAL BLOCKS:  280");
  // 65535 - 65000 = 535. At 65000 the number fills all five columns, so no space is left after the
  // colon.
  EXPECT_EQ(catalogTotals(65000, 65535), "BLOCKS FREE:65000     BLOCKS USED:  535     TOTAL BLOCKS:65535");
}

// The possible flag alone decides here: a stamp that is present but impossible still prints <NO
// DATE>.
TEST(ProdosCatalogText, ImpossibleDatesShowAsNoDate) {
  DateTime stamp;
  stamp.present = true;
  stamp.possible = false;
  stamp.month = 13;
  EXPECT_EQ(catalogDate(stamp), "<NO DATE>");
}

// Types without an abbreviation print as $ followed by two hex digits. For example, $02, $AB and
// $F2 have none.
TEST(ProdosCatalogText, FileTypeAbbreviations) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x00, "NON"}, {0x04, "TXT"}, {0x06, "BIN"}, {0x0F, "DIR"}, {0x19, "ADB"}, {0xB3, "S16"}, {0xE0, "LBR"},
      {0xF2, "$F2"}, {0xF9, "OS"},  {0xFA, "INT"}, {0xFC, "BAS"}, {0xFF, "SYS"}, {0x02, "$02"}, {0xAB, "$AB"},
  };
  // The type is printed as a number when a check fails; a uint8_t would otherwise print as a
  // character.
  for (const auto& [type, abbreviation] : cases) EXPECT_EQ(fileTypeAbbreviation(type), abbreviation) << int{type};
}

}  // namespace
}  // namespace brackwater::prodos
