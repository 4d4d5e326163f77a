// CHECK and DELETED on ProDOS volumes, through the whole program: damaged
// volumes from the builder and what the health check says of them, and
// deleted files listed and recovered byte for byte.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"
#include "tests/prodos_builder.h"

namespace brackwater {
namespace {

namespace pb = testing::prodos;
using testing::RunResult;
using testing::runBrackwater;

// 800 KB in 512-byte blocks.
constexpr std::uint32_t k800K = 1600;

// A seedling, a sapling and a subdirectory holding a seedling.
pb::VolumeLayout smallVolume() {
  // The builder places A at block 7, B's index at 8 with data 9-14, SUB's chain at 15, and C's
  // index at 16 with data 17-18. With blocks 0-18 in use, 1581 of 1600 are free.
  return pb::volume("V", k800K,
                    {pb::file("A", pb::pattern(300, 1)), pb::file("B", pb::pattern(3000, 2)),
                     pb::directory("SUB", {pb::file("C", pb::pattern(700, 3))})});
}

// Serves the image from memory as V.PO and puts DISKIMAGE= ahead of the test's own options.
RunResult runOn(const pb::BuiltVolume& built, std::vector<std::string> options) {
  MemoryFileSystem files;
  files.addFile("V.PO", built.image);
  options.insert(options.begin(), "DISKIMAGE=V.PO");
  return runBrackwater(files, options);
}

// Each kind of damage the builder can do, and the health check's report of
// it: one sentence per finding, the summary, the free count. A volume that
// fails the check fails the run, as a DOS volume does.
TEST(ProdosCheck, ReportsEachKindOfDamage) {
  struct Case {
    const char* name;
    std::function<void(pb::BuiltVolume&)> damage;
    const char* report;
  };
  auto key = [](pb::BuiltVolume& v, const char* path) { return v.placed.at(path).keyBlock; };
  // Reports follow smallVolume's layout. Pointing B's slot 0 at 5000 strands data block 9 and cuts
  // its reach to 6 of 7, while pointing slot 1 at A's block 7 doubles 7 and strands 10. XOR 1
  // turns the parent pointer 2 at SUB's header offset 0x23 into 3.
  const Case cases[] = {
      {"sound", [](pb::BuiltVolume&) {}, "No problems found.\n1581 blocks free.\n"},
      {"a file's block marked free", [&](pb::BuiltVolume& v) { pb::setBitmapFree(v, key(v, "A"), true); },
       "Block $0007 used by A is marked free in the volume bitmap; the next write may\n"
       "  destroy it.\n"
       "1 problem found: 1 block used but marked free.\n"
       "1582 blocks free.\n"},
      {"the volume's own blocks marked free",
       [](pb::BuiltVolume& v) {
         // Frees both boot blocks and the first volume directory block; the report groups 0-1 as
         // one finding, giving 2 problems for 3 blocks.
         for (std::uint32_t block : {0u, 1u, 2u}) pb::setBitmapFree(v, block, true);
       },
       "Blocks $0000-$0001 used by the boot blocks are marked free in the volume\n"
       "  bitmap; the next write may destroy them.\n"
       "Block $0002 used by the volume directory is marked free in the volume bitmap;\n"
       "  the next write may destroy it.\n"
       "2 problems found: 3 blocks used but marked free.\n"
       "1584 blocks free.\n"},
      {"free blocks marked used",
       [](pb::BuiltVolume& v) {
         // Blocks 1500-1501 are free after build, so marking them used makes two lost blocks and
         // drops the free count to 1579.
         pb::setBitmapFree(v, 1500, false);
         pb::setBitmapFree(v, 1501, false);
       },
       "Blocks $05DC-$05DD are marked in use in the volume bitmap, but no file, index\n"
       "  block or directory holds them; ProDOS will never give them to a file.\n"
       "1 problem found: 2 lost blocks.\n"
       "1579 blocks free.\n"},
      {"an index pointer off the volume", [&](pb::BuiltVolume& v) { pb::setIndexPointer(v, key(v, "B"), 0, 5000); },
       "Index block $0008 of B names block $1388, which is off the volume; that part of\n"
       "  the file cannot be read.\n"
       "The entry of B in block $0002 counts 7 blocks used, but its index reaches 6.\n"
       "Block $0009 is marked in use in the volume bitmap, but no file, index block or\n"
       "  directory holds it; ProDOS will never give it to a file.\n"
       "3 problems found: 1 lost block, 1 index pointer off the volume, 1 wrong\n"
       "  blocks-used count.\n"
       "1581 blocks free.\n"},
      {"a block claimed twice",
       [&](pb::BuiltVolume& v) { pb::setIndexPointer(v, key(v, "B"), 1, key(v, "A")); },
       "Block $0007 is claimed by both A and B; a write to either changes the other.\n"
       "Block $000A is marked in use in the volume bitmap, but no file, index block or\n"
       "  directory holds it; ProDOS will never give it to a file.\n"
       "2 problems found: 1 lost block, 1 block claimed twice.\n"
       "1581 blocks free.\n"},
      {"blocks claimed thrice, in a row",
       [&](pb::BuiltVolume& v) {
         // Points B's slots 0-3 at 17, 18, 17, 18, which are C's two data blocks, so each is held
         // three times and B's own blocks 9-12 become lost.
         for (std::size_t i = 0; i < 2; ++i) {
           pb::setIndexPointer(v, key(v, "B"), i, static_cast<std::uint16_t>(key(v, "SUB/C") + 1 + i));
           pb::setIndexPointer(v, key(v, "B"), 2 + i, static_cast<std::uint16_t>(key(v, "SUB/C") + 1 + i));
         }
       },
       "Blocks $0011-$0012 are claimed by B, B and SUB/C; a write to any of them\n"
       "  changes the others.\n"
       "Blocks $0009-$000C are marked in use in the volume bitmap, but no file, index\n"
       "  block or directory holds them; ProDOS will never give them to a file.\n"
       "2 problems found: 4 lost blocks, 2 blocks claimed twice.\n"
       "1581 blocks free.\n"},
      {"a directory chain that loops",
       [&](pb::BuiltVolume& v) { pb::setNextLink(v, key(v, "SUB"), key(v, "SUB")); },
       "The chain of directory SUB reaches block $000F a second time; the chain loops,\n"
       "  and the entries from there on are not read.\n"
       "1 problem found: 1 looping directory chain.\n"
       "1581 blocks free.\n"},
      {"a directory link off the volume", [&](pb::BuiltVolume& v) { pb::setNextLink(v, key(v, "SUB"), 5000); },
       "The link in block $000F of directory SUB leads to block $1388, which is off the\n"
       "  volume; the entries after it cannot be read.\n"
       "1 problem found: 1 directory link off the volume.\n"
       "1581 blocks free.\n"},
      {"a wrong file count", [](pb::BuiltVolume& v) { pb::setFileCount(v, "", 2); },
       "The header of the volume directory in block $0002 counts 2 entries, but the\n"
       "  directory holds 3.\n"
       "1 problem found: 1 wrong file count.\n"
       "1581 blocks free.\n"},
      {"a wrong parent pointer", [&](pb::BuiltVolume& v) { v.block(key(v, "SUB"))[4 + 0x23] ^= 1; },
       "The header of directory SUB in block $000F names its entry's block as $0003;\n"
       "  the entry stands in block $0002.\n"
       "1 problem found: 1 wrong parent pointer.\n"
       "1581 blocks free.\n"},
  };
  // Each case builds its own volume, so no damage carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pb::BuiltVolume built = pb::buildVolume(smallVolume());
    c.damage(built);
    RunResult result = runOn(built, {"CHECK"});
    // Only the tail is compared: the report after whatever the run prints first.
    EXPECT_TRUE(result.output.ends_with(c.report)) << result.output;
    // Status 0 when the volume is sound, 20 when any problem is found.
    EXPECT_EQ(result.status, std::string_view(c.report).starts_with("No problems") ? 0 : 20);
  }
}

// JSON carries the same findings by field, and the report's text.
TEST(ProdosCheck, JsonFindingsByField) {
  pb::BuiltVolume built = pb::buildVolume(smallVolume());
  // Slot 1 of B now names A's block 7, which doubles it and strands B's block 10; freeing block 0
  // raises the free count to 1582.
  pb::setIndexPointer(built, built.placed.at("B").keyBlock, 1, built.placed.at("A").keyBlock);
  pb::setBitmapFree(built, 0, true);
  RunResult result = runOn(built, {"CHECK", "JSON"});
  const std::string& json = result.output;
  EXPECT_NE(json.find(R"("check":{"free_blocks":1582,"total_blocks":1600,"problems":true,"findings":[)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"kind":"blocks_used_but_marked_free","block":0,"block_count":1,)"
                      R"("owners":[{"part":"boot_blocks"}]})"),
            std::string::npos);
  EXPECT_NE(json.find(R"({"kind":"blocks_claimed_twice","block":7,"block_count":1,)"
                      R"("owners":[{"path":"A"},{"path":"B"}],"claimants":2})"),
            std::string::npos);
  EXPECT_NE(json.find(R"({"kind":"blocks_lost","block":10,"block_count":1})"), std::string::npos);
  EXPECT_NE(json.find(R"("1582 blocks free.")"), std::string::npos);
  EXPECT_EQ(result.status, 20);
}

// Deleted entries come where their directory holds them; seedlings and
// saplings whose blocks are all still free are written as NAME:deleted in
// their directory's folder, byte for byte as they were; the rest are only
// listed, with why.
TEST(ProdosDeletedRun, ListedWhereTheyStoodAndRecovered) {
  // After build: A is at 7, B at 8-14, T at 15-291 as a 277-block tree, GONE at 292-294, KEEP at
  // 295, SUB at 296, C at 297-299 and OLD at 300.
  pb::BuiltVolume built = pb::buildVolume(pb::volume(
      "V", k800K,
      {pb::file("A", pb::pattern(300, 1)), pb::file("B", pb::pattern(3000, 2)), pb::file("T", pb::pattern(140000, 4)),
       pb::file("GONE", pb::pattern(600, 5)), pb::file("KEEP", pb::pattern(10, 6)),
       pb::directory("SUB", {pb::file("C", pb::pattern(700, 3)), pb::directory("OLD", {})})}));
  // Destroying these six entries frees 292 blocks, leaving blocks 0-6, KEEP and SUB in use.
  for (const char* path : {"A", "B", "T", "GONE", "SUB/C", "SUB/OLD"}) pb::destroy(built, path);
  // One of GONE's blocks is someone's again.
  pb::setBitmapFree(built, built.placed.at("GONE").blocks[1], false);
  MemoryFileSystem files;
  files.addFile("V.PO", built.image);
  RunResult result = runBrackwater(files, {"DISKIMAGE=V.PO", "DELETED", "DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 0);
  // Pads "DELETED " plus the listing line to 88 columns before the reason.
  auto line = [](std::string_view entry, std::string_view end) {
    std::string text = "DELETED ";
    text += entry;
    text.resize(8 + 80, ' ');
    return text + "; " + std::string(end) + "\n";
  };
  const std::string heading =
      " NAME            TYPE BLOCKS  MODIFIED         CREATED          ENDFILE  SUBTYPE\n\n";
  // 10 used: blocks 0-6, GONE's re-taken block, KEEP and SUB.
  const std::string totals = "\nBLOCKS FREE: 1590     BLOCKS USED:   10     TOTAL BLOCKS: 1600\n";
  EXPECT_EQ(result.output,
            "/V\n\n" + heading +
                line(" A               BIN       1  <NO DATE>        <NO DATE>            300  A=$0000",
                     "its one block is still free") +
                line(" B               BIN       7  <NO DATE>        <NO DATE>           3000  A=$0000",
                     "its 7 blocks are all still free") +
                line(" T               BIN     277  <NO DATE>        <NO DATE>         140000  A=$0000",
                     "not a seedling or sapling file, not recovered") +
                line(" GONE            BIN       3  <NO DATE>        <NO DATE>            600  A=$0000",
                     "some of its blocks are in use again, not recovered") +
                " KEEP            BIN       1  <NO DATE>        <NO DATE>             10  A=$0000\n"
                " SUB             DIR       1  <NO DATE>        <NO DATE>            512\n" +
                totals + "\n/V/SUB\n\n" + heading +
                line(" C               BIN       3  <NO DATE>        <NO DATE>            700  A=$0000",
                     "its 3 blocks are all still free") +
                line(" OLD             DIR       1  <NO DATE>        <NO DATE>            512",
                     "a directory, not recovered") +
                totals);
  // Recovered files are named NAME:deleted in their directory's folder and must match the pattern
  // bytes exactly.
  EXPECT_EQ(files.file("A:deleted"), pb::pattern(300, 1));
  EXPECT_EQ(files.file("B:deleted"), pb::pattern(3000, 2));
  EXPECT_EQ(files.file("SUB/C:deleted"), pb::pattern(700, 3));
  for (const char* name : {"T:deleted", "GONE:deleted", "SUB/OLD:deleted"}) EXPECT_FALSE(files.exists(name)) << name;

  // JSON lists them depth first, with what was recovered.
  result = runBrackwater(files, {"DISKIMAGE=V.PO", "DELETED", "JSON"});
  // B's recovery: its six data blocks and one index block.
  EXPECT_NE(result.output.find(R"("recovery":{"recovered":true,"outcome":"ready","data_blocks":6,"index_blocks":1})"),
            std::string::npos)
      << result.output;
  // GONE fails because its block 293 is in use again.
  EXPECT_NE(result.output.find(R"("recovery":{"recovered":false,"outcome":"failed","reason":"blocks_taken"})"),
            std::string::npos);

  // Without DELETED nothing of them shows, not even under VERBOSE.
  result = runBrackwater(files, {"DISKIMAGE=V.PO", "VERBOSE"});
  // Checks both spellings: the DELETED tag of the listing and the :deleted file names.
  EXPECT_EQ(result.output.find("DELETED"), std::string::npos);
  EXPECT_EQ(result.output.find("deleted"), std::string::npos);
}

}  // namespace
}  // namespace brackwater
