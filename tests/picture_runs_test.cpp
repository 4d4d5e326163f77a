// EXPORT of super hi-res and double hi-res pictures on whole volumes: each
// form becomes a PNG that shows the screen, a damaged one is written with
// one message, and files that only look alike stay raw.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/json_checker.h"
#include "tests/nufx_builder.h"
#include "tests/picture_encoder.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

namespace pd = testing::prodos;
using Bytes = std::vector<std::uint8_t>;

// The file must be written exactly once and decode as a PNG of the reference width and 200 rows,
// and every pixel must match shrColour with all 16 tables. A failing ASSERT returns from this
// helper only, not from the calling test.
void expectShr(const std::map<std::string, Bytes>& written, const std::string& name,
               const testing::ShrScreen& screen) {
  SCOPED_TRACE(name);
  ASSERT_EQ(written.count(name), 1u);
  const testing::DecodedPng read = testing::decodePng(written.at(name));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.width, testing::shrWidth(screen));
  ASSERT_EQ(read.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < read.width; ++x) ASSERT_EQ(read.at(x, y), testing::shrColour(screen, x, y)) << x << "," << y;
  }
}

// Each of the 560 columns must show the colour of its group, column x falling in group x / 4.
void expectDhr(const std::map<std::string, Bytes>& written, const std::string& name, const testing::DhrGroups& groups) {
  SCOPED_TRACE(name);
  ASSERT_EQ(written.count(name), 1u);
  const testing::DecodedPng read = testing::decodePng(written.at(name));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.width, 560);
  ASSERT_EQ(read.height, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 560; ++x) {
      ASSERT_EQ(read.at(x, y), testing::dhrColour(groups[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 4)]));
    }
  }
}

// Seeded, so a failure can be reproduced with the same number.
testing::DhrGroups randomGroups(std::uint32_t seed) {
  std::mt19937 random(seed);
  testing::DhrGroups groups;
  for (auto& row : groups) {
    for (std::uint8_t& group : row) group = static_cast<std::uint8_t>(random() % 16);
  }
  return groups;
}

pd::FileLayout fileOf(const std::string& name, std::uint8_t type, std::uint16_t aux, Bytes data) {
  pd::FileLayout file;
  file.name = name;
  file.fileType = type;
  file.auxType = aux;
  file.data = std::move(data);
  return file;
}

TEST(PictureRuns, ExportDrawsEveryProdosPictureAndLeavesLookAlikesRaw) {
  const testing::ShrScreen narrow = testing::randomShrScreen(31, testing::ShrModes::AllNarrow);
  const testing::ShrScreen mixed = testing::randomShrScreen(32, testing::ShrModes::Mixed);
  const testing::DhrGroups groups = randomGroups(33);
  const Bytes screen = testing::shrScreenFile(narrow);
  // The whole 32,768-byte file of the mixed screen is packed at once, so runs can cross line
  // boundaries.
  const Bytes packed = testing::packBytes(testing::shrScreenFile(mixed), 34);
  // The first 1000 packed bytes decode to only part of the screen, which should give the single
  // "drawn only as far as" message below.
  const Bytes cut(packed.begin(), packed.begin() + 1000);
  pd::VolumeLayout layout;
  layout.name = "PICTURES";
  layout.totalBlocks = 1600;
  pd::FileLayout folder;
  folder.name = "PICS";
  folder.directory = true;
  folder.children = {fileOf("PREFERRED", 0xC0, 0x0002, testing::apfFileOf(mixed, 35)),
                     fileOf("DOUBLE", 0x06, 0x2000, testing::dhrScreenFile(groups))};
  pd::FileLayout forked = fileOf("FORKED", 0xC1, 0x0000, screen);
  // The 40-byte resource fork is written on its own as FORKED#rsrc while the data fork is still
  // drawn.
  forked.resource = Bytes(40, 7);
  layout.files = {
      fileOf("SCREEN", 0xC1, 0x0000, screen),
      fileOf("PACKED", 0xC0, 0x0001, packed),
      folder,
      fileOf("CUT", 0xC0, 0x0001, cut),
      // Alike, but not these pictures: other aux types, lengths, types.
      fileOf("PAINTWORKS", 0xC0, 0x0000, packed),
      fileOf("OTHER.SCREEN", 0xC1, 0x0002, screen),
      fileOf("DHR.SHORT", 0x06, 0x2000, Bytes(16383, 1)),
      fileOf("DHR.AT.4000", 0x06, 0x4000, Bytes(16384, 1)),
      fileOf("FOT", 0x08, 0x2000, Bytes(16384, 1)),
      forked,
  };

  const Bytes image = pd::buildVolume(layout).image;
  const testing::ImageRun run = testing::runOnImage("P.PO", image, {"EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  expectShr(run.written, "SCREEN.png", narrow);
  expectShr(run.written, "PACKED.png", mixed);
  expectShr(run.written, "PICS/PREFERRED.png", mixed);
  expectShr(run.written, "FORKED.png", narrow);
  expectDhr(run.written, "PICS/DOUBLE.png", groups);
  ASSERT_EQ(run.written.count("CUT.png"), 1u);
  const std::string message =
      "The picture in \"out/CUT.png\" is drawn only as far as its file decodes, the rest black: its packed data "
      "ends before the screen is full.\n";
  const std::size_t at = run.result.output.find(message);
  EXPECT_NE(at, std::string::npos) << run.result.output;
  // No second "The picture" message may appear after the first one found.
  EXPECT_EQ(run.result.output.find("The picture", at + 1), std::string::npos) << run.result.output;
  EXPECT_EQ(run.written.at("FORKED#rsrc"), Bytes(40, 7));
  for (const char* raw : {"PAINTWORKS", "OTHER.SCREEN", "DHR.SHORT", "DHR.AT.4000", "FOT"}) {
    EXPECT_EQ(run.written.count(raw), 1u) << raw;
  }
  // The twelve files are: SCREEN, PACKED, PREFERRED, DOUBLE, CUT and FORKED as PNGs, FORKED#rsrc,
  // and the five raw look-alikes. The directory itself adds no entry.
  EXPECT_EQ(run.written.size(), 12u);

  // HIRES keeps to HIRES pictures; JSON carries the message with the entry.
  const testing::ImageRun hires = testing::runOnImage("P.PO", image, {"EXPORT", "HIRES", "NAMEPREFIX=out/"});
  // With HIRES nothing is written at all, not even raw copies of the files that are not HIRES
  // pictures.
  EXPECT_TRUE(hires.written.empty());
  const testing::ImageRun json = testing::runOnImage("P.PO", image, {"EXPORT", "JSON", "NAMEPREFIX=out/"});
  // The same partial-decode message must appear in the JSON, and the whole output must still parse
  // as one document.
  EXPECT_NE(json.result.output.find("its packed data ends before the screen is full."), std::string::npos);
  std::string error;
  EXPECT_TRUE(testing::parseJson(json.result.output, &error)) << error;
}

// A NuFX archive carries ProDOS types too: its records' pictures are drawn.
TEST(PictureRuns, ExportDrawsTheSuperHiresRecordsOfAnArchive) {
  const testing::ShrScreen screen = testing::randomShrScreen(51, testing::ShrModes::Mixed);
  namespace nx = testing::nufx;
  // The record's colon-separated name becomes the folder ART in the written path.
  nx::RecordLayout packed = nx::fileRecord("ART:PACKED", testing::packBytes(testing::shrScreenFile(screen), 52));
  packed.fileType = 0xC0;
  packed.auxType = 0x0001;
  nx::RecordLayout raw = nx::fileRecord("ART:RAW", testing::shrScreenFile(screen));
  raw.fileType = 0xC0;
  raw.auxType = 0x0000;  // Paintworks: kept as it is
  const Bytes archive = nx::buildArchive(nx::archiveOf({packed, raw}));
  const testing::ImageRun run = testing::runOnImage("ART.SHK", archive, {"EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  expectShr(run.written, "ART/PACKED.png", screen);
  // The raw record is written under its own name, with no .png, byte for byte as stored.
  EXPECT_EQ(run.written.at("ART/RAW"), testing::shrScreenFile(screen));
}

TEST(PictureRuns, ExportDrawsADos33DoubleHiresScreen) {
  const testing::DhrGroups groups = randomGroups(41);
  const Bytes screen = testing::dhrScreenFile(groups);
  testing::DiskBuilder disk;
  // Only the binary file at load address 0x2000 is drawn. The same screen at 0x4000 must come out
  // as the exact bytes binaryContents gave the disk.
  disk.addFile("DHR", testing::kTypeBinary, testing::DiskBuilder::binaryContents(0x2000, screen));
  disk.addFile("AT4000", testing::kTypeBinary, testing::DiskBuilder::binaryContents(0x4000, screen));
  const testing::ImageRun run = testing::runOnImage("D.DSK", disk.bytes(), {"EXPORT", "NAMEPREFIX=out/"});
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  expectDhr(run.written, "DHR.png", groups);
  EXPECT_EQ(run.written.at("AT4000"), testing::DiskBuilder::binaryContents(0x4000, screen));
}

}  // namespace
}  // namespace brackwater
