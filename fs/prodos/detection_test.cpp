// Which bytes hold a ProDOS volume, and in which order a 140 KB dump holds it.

#include "fs/prodos/detection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// Each case builds a fresh empty 280-block volume and changes one header byte or word in block 2,
// whose header starts at byte 4.
TEST(ProdosDetection, KeyBlockFieldsDecide) {
  struct Case {
    const char* what;
    std::function<void(BuiltVolume&)> change;
    bool holds;
  };
  auto header = [](BuiltVolume& v) { return v.block(2) + 4; };
  const Case cases[] = {
      {"as built", [](BuiltVolume&) {}, true},
      {"previous pointer set", [](BuiltVolume& v) { v.block(2)[0] = 1; }, false},
      {"subdirectory header", [&](BuiltVolume& v) { header(v)[0] = 0xE4; }, false},
      {"name length 0", [&](BuiltVolume& v) { header(v)[0] = 0xF0; }, false},
      {"entry length $28", [&](BuiltVolume& v) { header(v)[0x1F] = 0x28; }, false},
      {"12 entries per block", [&](BuiltVolume& v) { header(v)[0x20] = 12; }, false},
      {"6 blocks", [&](BuiltVolume& v) { header(v)[0x25] = 6, header(v)[0x26] = 0; }, false},
      {"more blocks than the image", [&](BuiltVolume& v) { header(v)[0x25] = 0x19; }, false},
      {"bitmap at block 2", [&](BuiltVolume& v) { header(v)[0x23] = 2; }, false},
      {"bitmap past the volume", [&](BuiltVolume& v) { header(v)[0x23] = 0x18, header(v)[0x24] = 1; }, false},
      {"bitmap in the last block", [&](BuiltVolume& v) { header(v)[0x23] = 0x17, header(v)[0x24] = 1; }, true},
  };
  for (const Case& c : cases) {
    BuiltVolume built = buildVolume(volume("VOL", 280, {}));
    c.change(built);
    EXPECT_EQ(holdsVolumeDirectory(BlockImageSource(built.image)), c.holds) << c.what;
  }
  // A short image of zeros does not hold a volume.
  EXPECT_FALSE(holdsVolumeDirectory(BlockImageSource(std::vector<std::uint8_t>(1000, 0))));
}

// Only the right order of the 143360-byte dump shows a volume directory in block 2. A dump one
// block short is refused outright, whatever it holds.
TEST(ProdosDetection, TellsTheSectorOrderOfA140KDump) {
  const BuiltVolume built = buildVolume(everyKindOfFile());
  const std::vector<std::uint8_t> dosOrder = toDosOrder(built.image);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool dos;
    bool prodos;
  };
  const Case cases[] = {
      {"ProDOS order", built.image, false, true},
      {"DOS order", dosOrder, true, false},
      {"nothing", std::vector<std::uint8_t>(143360, 0), false, false},
      {"wrong size", std::vector<std::uint8_t>(built.image.begin(), built.image.end() - 512), false, false},
  };
  for (const Case& c : cases) {
    const DumpOrders orders = volumeDirectoryOrders(c.bytes);
    EXPECT_EQ(orders.dosOrder, c.dos) << c.what;
    EXPECT_EQ(orders.prodosOrder, c.prodos) << c.what;
  }
  // Block 2 of a DOS-order dump is bytes $B00-$BFF then $A00-$AFF.
  EXPECT_TRUE(std::equal(built.image.begin() + 1024, built.image.begin() + 1280, dosOrder.begin() + 0xB00));
  EXPECT_TRUE(std::equal(built.image.begin() + 1280, built.image.begin() + 1536, dosOrder.begin() + 0xA00));
  // Gathering undoes scattering, so the two conversions round-trip this image exactly.
  EXPECT_EQ(gatherDosOrder(dosOrder), built.image);
  EXPECT_EQ(scatterToDosOrder(built.image), dosOrder);
}

}  // namespace
}  // namespace brackwater::prodos
