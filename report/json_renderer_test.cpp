// The JSON document of whole runs, read back with the strict reader and
// compared field by field with the disks the builder made and with what the
// text mode prints for the same run. tests/check_json.py does the same with
// Python's parser on the real program.

#include "report/json_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "app/usage_text.h"
#include "report/deleted_text.h"
#include "report/finding_text.h"
#include "fs/dos/deleted_file.h"
#include "fs/dos/file_facts.h"
#include "tests/capturing_console.h"
#include "tests/disk_builder.h"
#include "tests/fuzz/damaged_disks.h"
#include "tests/in_memory_run.h"
#include "tests/json_checker.h"
#include "tests/json_disks.h"
#include "tests/memory_file_system.h"
#include "tests/prodos_builder.h"
#include "fs/dos/vtoc.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::JsonValue;

// The image's default name on the host; `runBoth` stores the disk under it unless told otherwise,
// and the awkward-names disk's entry "disk.dsk" relies on it being another name.
constexpr const char* kImage = "DISK.DSK";

// What `runBoth` leaves for the checks: the exit status, the parsed and printed document, the text
// run's output, and only the JSON run's host files, since the text run's host is dropped when
// `runBoth` returns.
struct BothRuns {
  // Stays -1 until `runBoth` copies in the JSON run's status.
  int status = -1;
  JsonValue document;
  std::string json;        // the document as printed
  std::string text;        // the same run without JSON
  MemoryFileSystem files;  // as the JSON run left them
};

// Runs the options with JSON and without, on `disk` when there is one, each
// run on a fresh host; the document must be one well-formed line.
void runBoth(const std::vector<std::uint8_t>* disk, const std::vector<std::string>& options, BothRuns& runs,
             const char* imageName = kImage) {
  // The text run's host lives only for this call; only `runs.files` is kept, so output files are
  // always checked against what the JSON run wrote.
  MemoryFileSystem textFiles;
  // Both hosts start alike: the same image under the same name and an "out" folder for
  // NAMEPREFIX=out/; with a null disk they hold only the folder.
  for (MemoryFileSystem* files : {&runs.files, &textFiles}) {
    if (disk != nullptr) files->addFile(imageName, *disk);
    files->addDirectory("out");
  }
  // The JSON run gets the same options with "JSON" added last, so any difference between the two
  // outputs comes from the mode alone.
  std::vector<std::string> withJson = options;
  withJson.push_back("JSON");
  testing::RunResult json = testing::runBrackwater(runs.files, withJson);
  testing::RunResult text = testing::runBrackwater(textFiles, options);
  // The two modes must end with the same exit status; the JSON run's status is the one recorded.
  EXPECT_EQ(json.status, text.status);
  runs.status = json.status;
  runs.text = text.output;
  runs.json = json.output;
  std::string error;
  // The document must be a single well-formed line before it is parsed; on failure the message
  // shows the reader's error and the whole output.
  ASSERT_TRUE(testing::isOneLineJsonDocument(json.output, &error)) << error << "\n" << json.output;
  // The one-line check has passed, so the parse is expected to give a value.
  runs.document = *testing::parseJson(json.output);
  // The document's `result` object repeats the exit status, and `ok` is true exactly when that
  // status is 0.
  EXPECT_EQ(runs.document.at("result").at("exit_status").number, json.status);
  EXPECT_EQ(runs.document.at("result").at("ok").boolean, json.status == 0);
}

// Splits on '\n' with no empty line for a final newline: "a\nb\n" gives {"a", "b"}, while "a\n\nb"
// gives {"a", "", "b"}. A last line without '\n' is kept whole, because `find` gives npos and
// `substr` takes the rest.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // On npos the whole remainder was taken, so it is all removed; otherwise the line and its '\n'
    // are removed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Two uppercase hex digits a byte, with no separators: {0xC8, 0x07} gives "C807", the form the
// document's `raw_name` holds.
std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    hex += pair;
  }
  return hex;
}

// The listing line as the text mode prints it, from the entry's fields.
std::string listingLineOf(const JsonValue& entry) {
  // The locked flag comes first, as a '*' or a space.
  std::string line = entry.at("locked").boolean ? "*" : " ";
  char count[8];
  // The sector count is padded to three digits between spaces: 2 gives " 002 ".
  std::snprintf(count, sizeof count, " %03d ", static_cast<int>(entry.at("sector_count").number));
  line += entry.at("type_letters").text + count;
  const std::string& raw = entry.at("raw_name").text;
  // `raw_name` holds two hex digits a byte. Each byte has bit 7 cleared and becomes '_' below 32,
  // so "C8" gives 'H' and "87" gives '_'. All 30 bytes are kept, so the name's trailing padding
  // spaces are in the line too.
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    char c = static_cast<char>(std::stoi(raw.substr(i, 2), nullptr, 16) & 0x7F);
    line += c < 32 ? '_' : c;
  }
  // Stays empty when the entry has neither `address` nor `length`, as for a text file.
  char suffix[40] = "";
  // Fields are read as numbers and cast to unsigned for %X.
  auto word = [&](const char* name) { return static_cast<unsigned>(entry.at(name).number); };
  // A file with a load address shows both words: address 0x300 and length 9 give ",A$300,L$9";
  // with a length only, 72 gives ",L$48".
  if (entry.has("address")) {
    std::snprintf(suffix, sizeof suffix, ",A$%X,L$%X", word("address"), word("length"));
  } else if (entry.has("length")) {
    std::snprintf(suffix, sizeof suffix, ",L$%X", word("length"));
  }
  return line + suffix;
}

// Every line the text mode printed is in the document: listing lines as
// entries, messages as strings, the entries' own in place, the run's before
// or after the walk.
void expectSameAsText(const BothRuns& runs) {
  // The lines the entries account for, in document order: each entry's messages, then its listing
  // line if it was listed.
  std::vector<std::string> fromEntries;
  for (const JsonValue& entry : runs.document.at("entries").items) {
    for (const JsonValue& message : entry.at("messages").items) fromEntries.push_back(message.text);
    if (entry.at("listed").boolean) fromEntries.push_back(listingLineOf(entry));
  }
  std::vector<std::string> runMessages;
  for (const JsonValue& message : runs.document.at("messages").items) runMessages.push_back(message.text);
  // Without a trailing newline, `linesOf` yields exactly the printed lines, which are compared
  // with `==`.
  std::vector<std::string> printed = linesOf(runs.text);
  // Run messages may come before or after the walk, so every split is tried. Split 0 puts them all
  // after the entries, and split == size puts them all before. With one message, "1 of 3 files
  // failed.", split 0 is the arrangement that matches.
  for (std::size_t split = 0; split <= runMessages.size(); ++split) {
    std::vector<std::string> lines(runMessages.begin(),
                                   runMessages.begin() + static_cast<std::ptrdiff_t>(split));
    lines.insert(lines.end(), fromEntries.begin(), fromEntries.end());
    lines.insert(lines.end(), runMessages.begin() + static_cast<std::ptrdiff_t>(split), runMessages.end());
    // The first arrangement equal to the printed lines ends the check; only when none matches is a
    // failure added.
    if (lines == printed) return;
  }
  ADD_FAILURE() << "the text mode printed:\n" << runs.text;
}

// Finds the first entry with that exact name; names may repeat, and "" is a valid name.
const JsonValue& entryNamed(const JsonValue& document, std::string_view name) {
  for (const JsonValue& entry : document.at("entries").items) {
    if (entry.at("name").text == name) return entry;
  }
  // With no match, a failure is recorded and a shared default value is returned rather than ending
  // the test.
  static const JsonValue kNone;
  ADD_FAILURE() << "no entry " << name;
  return kNone;
}

// ---- Whole disks.

TEST(JsonRenderer, DocumentOfEveryDiskSaysWhatTheTextSays) {
  // Each case pairs a built disk with the options added after DISKIMAGE.
  struct Case {
    const char* what;
    DiskBuilder disk;
    std::vector<std::string> options;
  };
  std::vector<Case> cases;
  cases.push_back({"sample", testing::buildSampleDisk(), {}});
  cases.push_back({"every type", testing::everyTypeDisk(), {}});
  // Files go under "out/", the folder `runBoth` made on both hosts.
  cases.push_back({"every type, dumped", testing::everyTypeDisk(), {"DUMPFILES", "NAMEPREFIX=out/"}});
  cases.push_back({"broken file", testing::brokenMiddleFileDisk(), {}});
  cases.push_back({"broken file, going on", testing::brokenMiddleFileDisk(), {"KEEPGOING"}});
  cases.push_back({"awkward names, dumped", testing::damaged::awkwardNames(), {"DUMPFILES"}});
  cases.push_back({"catalog loop", testing::damaged::catalogLoop(), {}});
  cases.push_back({"list loop", testing::damaged::listLoop(), {"KEEPGOING"}});
  cases.push_back({"no first data sector", testing::damaged::holesEverywhere(testing::kTypeBinary), {}});
  using testing::damaged::LinkPlace;
  cases.push_back({"catalog off the disk", testing::damaged::linkOffTheDisk(LinkPlace::CatalogNext), {}});
  cases.push_back({"bad VTOC", testing::damaged::linkOffTheDisk(LinkPlace::VtocFirstCatalog), {}});
  cases.push_back({"written data off the disk",
                   testing::damaged::linkOffTheDisk(LinkPlace::WriterBinaryPair),
                   {"DUMPFILES", "NAMEPREFIX=out/"}});
  // `SCOPED_TRACE` labels each failure with its case, since every case runs through the same code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BothRuns runs;
    // The option list is built in place by a lambda called at once: DISKIMAGE first, then the
    // case's own options.
    runBoth(
        &c.disk.bytes(),
        [&] {
          std::vector<std::string> options{std::string("DISKIMAGE=") + kImage};
          options.insert(options.end(), c.options.begin(), c.options.end());
          return options;
        }(),
        runs);
    expectSameAsText(runs);
  }
}

TEST(JsonRenderer, SampleDiskAsTheBuilderMadeIt) {
  DiskBuilder disk = testing::buildSampleDisk();
  BothRuns runs;
  runBoth(&disk.bytes(), {std::string("DISKIMAGE=") + kImage}, runs);
  const JsonValue& document = runs.document;
  // Fields every document carries, whatever the run did.
  EXPECT_EQ(document.at("schema_version").number, 1);
  EXPECT_EQ(document.at("program").at("name").text, "brackwater");
  // The version --version prints.
  EXPECT_EQ("brackwater " + document.at("program").at("version").text + "\n", kVersionLine);

  const JsonValue& image = document.at("image");
  EXPECT_EQ(image.at("name").text, kImage);
  EXPECT_TRUE(image.at("loaded").boolean);
  EXPECT_EQ(image.at("size").number, kDiskImageSize);
  EXPECT_EQ(image.at("container").text, "DOS-order dump");
  EXPECT_EQ(image.at("file_system").text, "DOS 3.3");
  EXPECT_FALSE(image.has("other_volume"));
  EXPECT_EQ(image.at("volume_number").number, 254);
  EXPECT_EQ(image.at("catalog_sector").at(0).number, 17);
  EXPECT_EQ(image.at("catalog_sector").at(1).number, 15);
  // The free count is worked out again from the VTOC bytes. Each track has a 4-byte word at
  // kBitmapOffset; sectors 8–15 sit in its first byte and 0–7 in its second, at bit `sector % 8`.
  // Sector 3 is bit 3 of byte +1, and sector 12 is bit 4 of byte +0. A set bit counts as free.
  int free = 0;
  for (int track = 0; track < testing::kTracksPerDisk; ++track) {
    for (int sector = 0; sector < testing::kSectorsPerTrack; ++sector) {
      std::size_t at = testing::sectorOffset(testing::kVtocSector) + testing::kBitmapOffset + 4 * track +
                       (sector < 8 ? 1 : 0);
      free += (disk.bytes()[at] >> (sector % 8)) & 1;
    }
  }
  EXPECT_EQ(image.at("free_sectors").number, free);

  // Expected field values, with -1 for an address or length the entry must not have.
  struct Expected {
    const char* name;
    const char* letters;
    int typeByte;
    bool locked;
    int address;  // -1: none
    int length;   // -1: none
    int fileType;
    int auxType;
  };
  const Expected expected[] = {{"HELLO", "A", 0x82, true, -1, 72, 0xFC, 0},
                               {"README", "T", 0x00, false, -1, -1, 0x04, 0},
                               {"CHIME", "B", 0x04, false, 0x300, 9, 0x06, 0x300},
                               {"COUNTER", "I", 0x01, false, -1, 20, 0xFA, 0},
                               {"SCORES", "T", 0x00, false, -1, -1, 0x04, 0}};
  const std::vector<JsonValue>& entries = document.at("entries").items;
  // The loop below indexes both arrays, so the counts must match first.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const JsonValue& entry = entries[i];
    EXPECT_EQ(entry.at("name").text, expected[i].name);
    EXPECT_EQ(entry.at("path").text, expected[i].name);
    // A catalog name is 30 bytes, so 60 hex digits.
    EXPECT_EQ(entry.at("raw_name").text.size(), 60u);
    // Only the first name byte is compared, against the builder's encoding of the name.
    EXPECT_EQ(entry.at("raw_name").text.substr(0, 2),
              hexOf(DiskBuilder::appleName(expected[i].name).data(), 1));
    EXPECT_EQ(entry.at("type_letters").text, expected[i].letters);
    EXPECT_EQ(entry.at("type_byte").number, expected[i].typeByte);
    EXPECT_EQ(entry.at("locked").boolean, expected[i].locked);
    EXPECT_EQ(entry.at("file_type").number, expected[i].fileType);
    EXPECT_EQ(entry.at("aux_type").number, expected[i].auxType);
    EXPECT_EQ(entry.has("address"), expected[i].address >= 0);
    if (expected[i].address >= 0) {
      EXPECT_EQ(entry.at("address").number, expected[i].address);
    }
    EXPECT_EQ(entry.has("length"), expected[i].length >= 0);
    if (expected[i].length >= 0) {
      EXPECT_EQ(entry.at("length").number, expected[i].length);
    }
    // Each sample file fits one track/sector list sector.
    EXPECT_EQ(entry.at("list_sectors").number, 1);
    EXPECT_TRUE(entry.at("listed").boolean);
    EXPECT_TRUE(entry.at("ok").boolean);
    // A plain listing without DUMPFILES writes no output and, on an undamaged disk, gives no entry
    // messages.
    EXPECT_FALSE(entry.has("messages"));
    EXPECT_FALSE(entry.has("output"));
  }
  EXPECT_EQ(entries[2].at("data_length").number, 9 + 4);  // a binary file: its length word and header
  // An Integer program's data carries a 2-byte length word ahead of its 20 bytes.
  EXPECT_EQ(entries[3].at("data_length").number, 20 + 2);
  EXPECT_TRUE(document.at("messages").items.empty());
}

TEST(JsonRenderer, NamesKeepWhatTheCatalogHolds) {
  DiskBuilder disk = testing::everyTypeDisk();
  BothRuns runs;
  runBoth(&disk.bytes(), {std::string("DISKIMAGE=") + kImage}, runs);
  EXPECT_EQ(entryNamed(runs.document, "SAY \"HI\"").at("type_letters").text, "T");
  EXPECT_EQ(entryNamed(runs.document, "BACK\\SLASH").at("ok").boolean, true);
  // Control characters kept, bit 7 cleared, the padding cut.
  const JsonValue& bell = entryNamed(runs.document, std::string("BELL\a\r\0\x7F", 8));
  // The raw bytes these characters come from: 0x87, 0x8D, 0x00 and 0xFF become \a, \r, \0 and \x7F
  // once bit 7 is cleared, and the rest of the name is the builder's padding.
  std::array<std::uint8_t, testing::kNameLength> raw = DiskBuilder::appleName("BELL");
  raw[4] = 0x87;
  raw[5] = 0x8D;
  raw[6] = 0x00;
  raw[7] = 0xFF;
  EXPECT_EQ(bell.at("raw_name").text, hexOf(raw.data(), raw.size()));
  // The entry whose name is blank is still in the document, with its 2 sectors.
  EXPECT_EQ(entryNamed(runs.document, "").at("sector_count").number, 2);
  struct Type {
    std::string name;
    std::string letters;
    int fileType;  // as DOS types are usually mapped to ProDOS's
  };
  for (const Type& type : {Type{"INTEGER PROGRAM", "I", 0xFA}, Type{"APPLESOFT PROGRAM", "A", 0xFC},
                           Type{"BINARY FILE", "B", 0x06}, Type{"S FILE", "R", 0xF2},
                           Type{"RELOCATABLE FILE", "s", 0xFE}, Type{"A FILE", "a", 0xF3},
                           Type{"B FILE", "L", 0xF4}, Type{"SAY \"HI\"", "T", 0x04}}) {
    const JsonValue& entry = entryNamed(runs.document, type.name);
    EXPECT_EQ(entry.at("type_letters").text, type.letters) << type.name;
    EXPECT_EQ(entry.at("file_type").number, type.fileType) << type.name;
    // Only the binary file (0x06) has a nonzero aux type here, 0x6000; every other type expects 0.
    EXPECT_EQ(entry.at("aux_type").number, type.fileType == 0x06 ? 0x6000 : 0) << type.name;
  }
  EXPECT_TRUE(entryNamed(runs.document, "INTEGER PROGRAM").at("locked").boolean);
  // The S file's data is 3 whole sectors, 3 × 256 = 768 bytes.
  EXPECT_EQ(entryNamed(runs.document, "S FILE").at("data_length").number, 3 * 256);
  // A file with no data: in the document, not in the listing.
  const JsonValue& empty = entryNamed(runs.document, "EMPTY");
  EXPECT_FALSE(empty.at("listed").boolean);
  EXPECT_TRUE(empty.at("ok").boolean);
  EXPECT_FALSE(empty.has("data_length"));
}

// ---- ProDOS volumes.

namespace pb = testing::prodos;

// The image option always comes first and the caller's options follow in order; `more` is taken by
// value so that it can be extended.
std::vector<std::string> imageOption(const char* name, std::vector<std::string> more = {}) {
  more.insert(more.begin(), std::string("DISKIMAGE=") + name);
  return more;
}

// What the volume's bitmap counts as free, read from the built bytes.
int freeBlocksOf(pb::BuiltVolume& volume) {
  int free = 0;
  for (std::uint32_t block = 0; block < volume.totalBlocks; ++block) {
    const std::uint8_t* bitmap = volume.block(volume.bitmapPointer + block / 4096);
    free += (bitmap[(block % 4096) / 8] >> (7 - block % 8)) & 1;
  }
  return free;
}

TEST(JsonRenderer, ProdosVolumeImageAndEntriesDepthFirst) {
  struct Case {
    const char* imageName;
    std::uint32_t totalBlocks;
    bool tracks;  // read from a disk of tracks and sectors
  };
  // A 280-block volume stored as tracks and sectors in DOS order (.DSK), and an 800K one in block
  // order (.PO).
  for (const Case& c : {Case{"VOLUME.DSK", 280, true}, Case{"VOLUME.PO", 1600, false}}) {
    SCOPED_TRACE(c.imageName);
    pb::BuiltVolume volume = pb::buildVolume(pb::everyKindOfFile(c.totalBlocks));
    // Only the track image is reordered; `freeBlocksOf` and `volume.entry` still read the
    // block-order build.
    std::vector<std::uint8_t> bytes = c.tracks ? pb::toDosOrder(volume.image) : volume.image;
    BothRuns runs;
    runBoth(&bytes, imageOption(c.imageName), runs, c.imageName);
    EXPECT_EQ(runs.status, 0);
    const JsonValue& image = runs.document.at("image");
    EXPECT_EQ(image.at("file_system").text, "ProDOS");
    EXPECT_EQ(image.at("volume_name").text, "Every.Kind");
    EXPECT_EQ(image.at("total_blocks").number, c.totalBlocks);
    EXPECT_EQ(image.at("free_blocks").number, freeBlocksOf(volume));
    // Geometry fields appear only when the volume was read from a track image.
    EXPECT_EQ(image.has("tracks"), c.tracks);
    EXPECT_EQ(image.has("sectors_per_track"), c.tracks);
    // Fields that belong only to a DOS 3.3 image must not appear for a ProDOS volume.
    for (const char* dosOnly : {"volume_number", "dos_release", "catalog_sector", "free_sectors", "other_volume"}) {
      EXPECT_FALSE(image.has(dosOnly)) << dosOnly;
    }

    // A directory's entries right after its own entry.
    const char* const order[] = {"HELLO", "Sapling.Bin", "TREE", "SPARSE", "One", "One/TWO", "One/TWO/Three",
                                 "One/TWO/Three/DEEP.FILE", "One/TWO/X", "EMPTY", "LOCKED", "Forked"};
    const std::vector<JsonValue>& entries = runs.document.at("entries").items;
    // The loop pairs entries with `order` by index, so the counts must match first.
    ASSERT_EQ(entries.size(), std::size(order));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const JsonValue& entry = entries[i];
      const std::string path = order[i];
      SCOPED_TRACE(path);
      EXPECT_EQ(entry.at("path").text, path);
      // The name is the path's last component. For "HELLO", `rfind` gives npos, and npos + 1 wraps
      // to 0, so the whole path is the name; "One/TWO/X" gives "X".
      EXPECT_EQ(entry.at("name").text, path.substr(path.rfind('/') + 1));
      // Types and lengths as the directory entry stores them.
      const std::uint8_t* stored = volume.entry(path);
      // The storage type is the high nibble of the entry's first byte: 0xD is a directory, and 5
      // is an extended file.
      EXPECT_EQ(entry.at("storage_type").number, stored[0] >> 4);
      EXPECT_EQ(entry.at("file_type").number, stored[0x10]);
      // Two-byte counts are little-endian, and the eof at 0x15 is three bytes.
      EXPECT_EQ(entry.at("blocks_used").number, stored[0x13] | stored[0x14] << 8);
      EXPECT_EQ(entry.at("aux_type").number, stored[0x1F] | stored[0x20] << 8);
      EXPECT_EQ(entry.at("access").number, stored[0x1E]);
      EXPECT_EQ(entry.at("directory").boolean, (stored[0] >> 4) == 0xD);
      // An extended file's stored eof is not checked here; "Forked" gets its own check of both
      // lengths below.
      if ((stored[0] >> 4) != 5) {
        EXPECT_EQ(entry.at("eof").number, stored[0x15] | stored[0x16] << 8 | stored[0x17] << 16);
        EXPECT_FALSE(entry.has("resource_eof"));
      }
      // Only "LOCKED" is locked, with access 0x01 checked at the end.
      EXPECT_EQ(entry.at("locked").boolean, path == "LOCKED");
      EXPECT_TRUE(entry.at("listed").boolean);
      EXPECT_TRUE(entry.at("ok").boolean);
      // DOS's fields mean nothing here.
      for (const char* dosOnly : {"raw_name", "type_byte", "sector_count", "list_sectors", "data_length",
                                  "address", "length", "output", "resource_output"}) {
        EXPECT_FALSE(entry.has(dosOnly)) << dosOnly;
      }
    }
    // Dates where the entry keeps them, and none where it keeps zeros.
    EXPECT_EQ(entryNamed(runs.document, "HELLO").at("modified").text, "2024-02-29T23:59");
    EXPECT_FALSE(entryNamed(runs.document, "HELLO").has("created"));
    EXPECT_EQ(entryNamed(runs.document, "One").at("created").text, "2001-01-02T03:04");
    EXPECT_EQ(entryNamed(runs.document, "DEEP.FILE").at("created").text, "1999-12-31T00:00");
    EXPECT_FALSE(entryNamed(runs.document, "TREE").has("modified"));
    const JsonValue& forked = entryNamed(runs.document, "Forked");
    EXPECT_EQ(forked.at("storage_type").number, 5);
    EXPECT_EQ(forked.at("eof").number, 226);
    EXPECT_EQ(forked.at("resource_eof").number, 1000);
    EXPECT_EQ(entryNamed(runs.document, "LOCKED").at("access").number, 0x01);
  }
}

TEST(JsonRenderer, ResourceForkIsTheEntrysSecondOutput) {
  pb::VolumeLayout layout = pb::everyKindOfFile();
  pb::BuiltVolume volume = pb::buildVolume(layout);
  const std::vector<std::uint8_t> resource = pb::pattern(1000, 7);  // as everyKindOfFile gives "Forked"
  struct Case {
    std::vector<std::string> options;
    const char* dataName;
    const char* resourceName;
  };
  // The default fork name adds "#rsrc"; KEEPTYPES gives both outputs a type suffix, with "r" after
  // the fork's; VERBOSE with NOCOMMENT must give the same outputs as the plain case.
  const Case cases[] = {
      {{"DUMPFILES", "NAMEPREFIX=out/"}, "out/Forked", "out/Forked#rsrc"},
      {{"DUMPFILES", "NAMEPREFIX=out/", "KEEPTYPES"}, "out/Forked#c80001", "out/Forked#c80001r"},
      {{"DUMPFILES", "NAMEPREFIX=out/", "NOCOMMENT", "VERBOSE"}, "out/Forked", "out/Forked#rsrc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resourceName);
    BothRuns runs;
    runBoth(&volume.image, imageOption("VOLUME.PO", c.options), runs, "VOLUME.PO");
    EXPECT_EQ(runs.status, 0);
    const JsonValue& forked = entryNamed(runs.document, "Forked");
    const JsonValue& data = forked.at("output");
    EXPECT_EQ(data.at("name").text, c.dataName);
    EXPECT_TRUE(data.at("written").boolean);
    // Reading the file below needs it on the host.
    ASSERT_TRUE(runs.files.exists(c.dataName));
    // The byte count reported is the size of the file the host holds.
    EXPECT_EQ(data.at("bytes").number, runs.files.file(c.dataName).size());
    const JsonValue& fork = forked.at("resource_output");
    EXPECT_EQ(fork.at("name").text, c.resourceName);
    EXPECT_TRUE(fork.at("written").boolean);
    EXPECT_EQ(fork.at("bytes").number, resource.size());
    ASSERT_TRUE(runs.files.exists(c.resourceName));
    // The fork's file must hold exactly the fork's bytes.
    EXPECT_EQ(runs.files.file(c.resourceName), resource);
    // Only an extended file has a second output; a directory has none at all.
    EXPECT_FALSE(entryNamed(runs.document, "HELLO").has("resource_output"));
    EXPECT_TRUE(entryNamed(runs.document, "HELLO").at("output").at("written").boolean);
    EXPECT_FALSE(entryNamed(runs.document, "One").has("output"));
  }
}

TEST(JsonRenderer, ResourceForkNotWrittenSaysWhy) {
  pb::BuiltVolume volume = pb::buildVolume(pb::everyKindOfFile());
  MemoryFileSystem files;
  files.addFile("VOLUME.PO", volume.image);
  files.addDirectory("out");
  // Only the fork's name is refused, so the data output still opens.
  files.refuseOpening("out/Forked#rsrc");
  testing::RunResult run =
      testing::runBrackwater(files, {"DISKIMAGE=VOLUME.PO", "DUMPFILES", "NAMEPREFIX=out/", "KEEPGOING", "JSON"});
  JsonValue document = *testing::parseJson(run.output);
  const JsonValue& forked = entryNamed(document, "Forked");
  EXPECT_TRUE(forked.at("output").at("written").boolean);
  EXPECT_EQ(forked.at("output").at("name").text, "out/Forked");
  EXPECT_FALSE(forked.at("resource_output").at("written").boolean);
  EXPECT_EQ(forked.at("resource_output").at("reason").text, "cannot_open");
  EXPECT_EQ(forked.at("resource_output").at("name").text, "out/Forked#rsrc");

  // Under TEXTFILESONLY a text file's data is written, its fork is not.
  pb::FileLayout text = pb::file("NOTES", pb::pattern(100, 1), 0x04);
  text.resource = pb::pattern(50, 2);
  pb::BuiltVolume notes = pb::buildVolume(pb::volume("NOTES", 280, {text}));
  BothRuns runs;
  runBoth(&notes.image, imageOption("VOLUME.PO", {"DUMPFILES", "NAMEPREFIX=out/", "TEXTFILESONLY"}), runs,
          "VOLUME.PO");
  const JsonValue& entry = entryNamed(runs.document, "NOTES");
  EXPECT_TRUE(entry.at("output").at("written").boolean);
  EXPECT_FALSE(entry.at("resource_output").at("written").boolean);
  // The fork is not written because of TEXTFILESONLY, and the reason says so.
  EXPECT_EQ(entry.at("resource_output").at("reason").text, "text_files_only");
}

// A DOS disk whose track 0 also holds a ProDOS volume directory: read as
// DOS, its document that of the DOS disk alone with one more field.
TEST(JsonRenderer, HybridDiskNamesItsOtherVolume) {
  DiskBuilder dos = testing::buildSampleDisk();
  std::vector<std::uint8_t> hybrid = dos.bytes();
  std::vector<std::uint8_t> prodos = pb::toDosOrder(pb::buildVolume(pb::volume("HYBRID", 280, {})).image);
  // Overwrites the DOS disk's track 0, 16 sectors of 256 bytes, with the ProDOS volume's first
  // track in DOS order.
  std::copy_n(prodos.begin(), 16 * 256, hybrid.begin());
  BothRuns plain;
  BothRuns both;
  runBoth(&dos.bytes(), imageOption(kImage), plain);
  runBoth(&hybrid, imageOption(kImage), both);
  EXPECT_EQ(both.document.at("image").at("file_system").text, "DOS 3.3");
  EXPECT_EQ(both.document.at("image").at("other_volume").text, "ProDOS");
  // Removing exactly the `other_volume` field, with its comma, must leave the plain disk's
  // document byte for byte, so the hybrid changes nothing else.
  std::string withoutField = both.json;
  const std::string field = ",\"other_volume\":\"ProDOS\"";
  std::size_t at = withoutField.find(field);
  ASSERT_NE(at, std::string::npos) << both.json;
  withoutField.erase(at, field.size());
  EXPECT_EQ(withoutField, plain.json);
  expectSameAsText(both);
}

TEST(JsonRenderer, BrokenFileEndsTheRunOrIsCountedUnderKeepGoing) {
  DiskBuilder disk = testing::brokenMiddleFileDisk();
  const std::vector<std::string> brokenMessages = {
      "Bad track requested for track $23, sector $5.",
      "Track/sector list in sector $23/5 doesn't exist, corrupt?"};
  {
    BothRuns runs;
    runBoth(&disk.bytes(), {std::string("DISKIMAGE=") + kImage}, runs);
    // Without KEEPGOING, the broken file ends the walk: two entries, no `summary`, and a failing
    // status.
    EXPECT_EQ(runs.status, kExitVolumeFailed);
    const std::vector<JsonValue>& entries = runs.document.at("entries").items;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].at("ok").boolean);
    const JsonValue& broken = entries[1];
    EXPECT_EQ(broken.at("name").text, "BROKEN");
    EXPECT_FALSE(broken.at("ok").boolean);
    EXPECT_FALSE(broken.at("listed").boolean);
    ASSERT_EQ(broken.at("messages").items.size(), 2u);
    EXPECT_EQ(broken.at("messages").at(0).text, brokenMessages[0]);
    EXPECT_EQ(broken.at("messages").at(1).text, brokenMessages[1]);
    EXPECT_FALSE(runs.document.has("summary"));
  }
  BothRuns runs;
  // With KEEPGOING, the walk goes on past the broken file. It is listed but not ok, and the run
  // ends with a summary and one run message.
  runBoth(&disk.bytes(), {std::string("DISKIMAGE=") + kImage, "KEEPGOING"}, runs);
  const std::vector<JsonValue>& entries = runs.document.at("entries").items;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[1].at("listed").boolean);
  EXPECT_FALSE(entries[1].at("ok").boolean);
  EXPECT_FALSE(entries[1].has("data_length"));
  // A binary file's aux type is its load address: unknown while its header is.
  EXPECT_EQ(entries[1].at("file_type").number, 0x06);
  EXPECT_FALSE(entries[1].has("aux_type"));
  EXPECT_EQ(entries[1].at("messages").items.size(), 2u);
  EXPECT_TRUE(entries[2].at("ok").boolean);
  EXPECT_EQ(runs.document.at("summary").at("failed_files").number, 1);
  EXPECT_EQ(runs.document.at("summary").at("files").number, 3);
  ASSERT_EQ(runs.document.at("messages").items.size(), 1u);
  EXPECT_EQ(runs.document.at("messages").at(0).text, "1 of 3 files failed.");
}

// ---- Output files.

TEST(JsonRenderer, OutputsSayWhatWasWrittenAndWhyNot) {
  DiskBuilder disk = testing::damaged::awkwardNames();
  BothRuns runs;
  runBoth(&disk.bytes(), {std::string("DISKIMAGE=") + kImage, "DUMPFILES", "NOCOMMENT"}, runs);
  for (const JsonValue& entry : runs.document.at("entries").items) {
    const JsonValue& output = entry.at("output");
    // Under DUMPFILES every entry has an `output` object, written or not.
    ASSERT_FALSE(output.isNull()) << entry.at("name").text;
    // Unwritten outputs are skipped; each written one must exist with the size reported.
    if (!output.at("written").boolean) continue;
    ASSERT_TRUE(runs.files.exists(output.at("name").text)) << output.at("name").text;
    EXPECT_EQ(output.at("bytes").number, runs.files.file(output.at("name").text).size());
  }
  // A second file with an output name already taken gets "~2". `wanted_name` keeps the name it
  // asked for, and the rename is a message, not a failure.
  const JsonValue& renamed = entryNamed(runs.document, "SAME_NAME").at("output");
  EXPECT_EQ(renamed.at("name").text, "SAME_NAME~2");
  EXPECT_EQ(renamed.at("wanted_name").text, "SAME_NAME");
  EXPECT_EQ(entryNamed(runs.document, "SAME_NAME").at("messages").at(0).text,
            "\"SAME_NAME\" was already written in this run; writing \"SAME_NAME~2\" instead.");
  EXPECT_TRUE(entryNamed(runs.document, "SAME_NAME").at("ok").boolean);
  // The blank-named entry gets no output, with reason "blank_name".
  const JsonValue& blank = entryNamed(runs.document, "").at("output");
  EXPECT_FALSE(blank.at("written").boolean);
  EXPECT_EQ(blank.at("reason").text, "blank_name");
  const JsonValue& image = entryNamed(runs.document, "disk.dsk").at("output");
  EXPECT_TRUE(image.at("written").boolean);  // the image is DISK.DSK: another name

  BothRuns refused;
  // Under "nowhere/", a folder the host lacks, each open fails, so the run ends with
  // kExitVolumeFailed.
  runBoth(&disk.bytes(),
          {std::string("DISKIMAGE=") + kImage, "DUMPFILES", "NAMEPREFIX=nowhere/", "TEXTFILESONLY"}, refused);
  EXPECT_EQ(refused.status, kExitVolumeFailed);
  const JsonValue& text = entryNamed(refused.document, "..");
  EXPECT_EQ(text.at("output").at("reason").text, "cannot_open");
  // ".." would name a folder: it is written as "__", here in a missing folder.
  EXPECT_EQ(text.at("output").at("name").text, "nowhere/__");
  EXPECT_EQ(text.at("messages").at(0).text, "\"nowhere/..\" would name a folder; writing \"nowhere/__\" instead.");
  EXPECT_EQ(text.at("messages").at(1).text, "Unable to open file \"nowhere/__\".");
  EXPECT_FALSE(text.at("ok").boolean);
  // A non-text file under TEXTFILESONLY reports "text_files_only" rather than an open failure.
  EXPECT_EQ(entryNamed(refused.document, "RET\r\a\x7F").at("output").at("reason").text, "text_files_only");
}

// ---- Runs that never reach a disk.

TEST(JsonRenderer, EveryRefusedRunIsOneDocument) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  // "NAMEPREFIX=" plus 300 characters is 311, over the 259 the message names; the message shows
  // the option cut short with "...".
  std::string tooLong = "NAMEPREFIX=" + std::string(300, 'x');
  const std::vector<Case> cases = {
      {"missing image", {"DISKIMAGE=NONE.DSK"}, kExitVolumeFailed, "Unable to open \"NONE.DSK\"."},
      {"wrong size",
       {"DISKIMAGE=SHORT.DSK"},
       kExitVolumeFailed,
       "File \"SHORT.DSK\" isn't a disk image, its size is 1000, not 143360."},
      {"no image name", {"VERBOSE"}, kExitUsage, "Need a longer disk image file name."},
      {"option too long",
       {tooLong},
       kExitUsage,
       "The option \"NAMEPREFIX=xxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is longer than 259 characters; nothing "
       "was done."},
      {"image name quoted and not UTF-8",
       {"DISKIMAGE=A\"B\\\xFF.DSK"},
       kExitVolumeFailed,
       "Unable to open \"A\"B\\\xEF\xBF\xBD.DSK\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    // SHORT.DSK, 1000 zero bytes, is on every host; only the "wrong size" case names it.
    files.addFile("SHORT.DSK", std::vector<std::uint8_t>(1000, 0));
    std::vector<std::string> options = c.options;
    options.push_back("JSON");
    testing::RunResult run = testing::runBrackwater(files, options);
    EXPECT_EQ(run.status, c.status);
    std::string error;
    ASSERT_TRUE(testing::isOneLineJsonDocument(run.output, &error)) << error << "\n" << run.output;
    JsonValue document = *testing::parseJson(run.output);
    // Each refused run yields exactly one run message and, with no volume read, no `entries`
    // array.
    ASSERT_EQ(document.at("messages").items.size(), 1u);
    EXPECT_EQ(document.at("messages").at(0).text, c.message);
    EXPECT_FALSE(document.has("entries"));
    EXPECT_EQ(document.at("result").at("exit_status").number, c.status);
  }
}

TEST(JsonRenderer, UsageTextIsAField) {
  DiskBuilder disk = testing::buildSampleDisk();
  BothRuns runs;
  // "?" puts the usage text in its own field, and the listing still follows with the sample's 5
  // entries.
  runBoth(&disk.bytes(), {"?", std::string("DISKIMAGE=") + kImage}, runs);
  EXPECT_EQ(runs.document.at("usage").text, kUsageText);
  EXPECT_EQ(runs.document.at("entries").items.size(), 5u);
}

// ---- VERBOSE: the steps as text on their own console.

TEST(JsonRenderer, StepsGoToTheirConsoleAsTheTextSaysThem) {
  DiskBuilder disk = testing::brokenMiddleFileDisk();
  const char* arguments[] = {"brackwater", "DISKIMAGE=DISK.DSK", "VERBOSE", "KEEPGOING", "JSON"};
  MemoryFileSystem files;
  files.addFile(kImage, disk.bytes());
  CapturingConsole document;
  CapturingConsole steps;
  // Runs the program directly so that the steps go to their own console while the document goes to
  // `document`.
  runProgram(5, arguments, document, files, &steps);
  ASSERT_TRUE(testing::isOneLineJsonDocument(document.text()));
  // The same run in text mode, on the same host, prints the steps mixed with listing lines and
  // messages.
  testing::RunResult text = testing::runBrackwater(files, {"DISKIMAGE=DISK.DSK", "VERBOSE", "KEEPGOING"});
  // The text run without its listing lines and messages is the steps.
  JsonValue parsed = *testing::parseJson(document.text());
  std::string expected = text.output;
  // Removes the first occurrence of `line` that starts a line: a match not at offset 0 or after a
  // '\n' is skipped. The ASSERT returns from the lambda only.
  auto cut = [&](const std::string& line) {
    std::size_t at = expected.find(line + "\n");
    while (at != std::string::npos && at > 0 && expected[at - 1] != '\n')
      at = expected.find(line + "\n", at + 1);
    ASSERT_NE(at, std::string::npos) << line;
    expected.erase(at, line.size() + 1);
  };
  for (const JsonValue& entry : parsed.at("entries").items) {
    for (const JsonValue& message : entry.at("messages").items) cut(message.text);
    cut(listingLineOf(entry));
  }
  for (const JsonValue& message : parsed.at("messages").items) cut(message.text);
  // What is left of the text run must be exactly what the steps console received.
  EXPECT_EQ(steps.text(), expected);
}

// The VTOC's free-sector map read whole: 16 sectors a track, or DOS 3.2's
// 13 in the top bits of each track's word.
TEST(JsonRenderer, CountsFreeSectorsAsTheVtocMarksThem) {
  // Standard 16-sector disks, DOS 3.2's 13 sectors a track, and a 40-track disk.
  for (Geometry geometry : {Geometry{35, 16}, Geometry{35, 13}, Geometry{40, 16}}) {
    Sector bytes{};
    // A fixed byte pattern, `at * 73 + 5`, so that the bitmap bits vary from track to track.
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<std::uint8_t>(at * 73 + 5);
    Vtoc vtoc(bytes);
    int expected = 0;
    for (int track = 0; track < geometry.tracks; ++track) {
      for (int sector = 0; sector < geometry.sectorsPerTrack; ++sector) {
        SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
        // The expected count asks the VTOC about each sector one at a time, and `countFreeSectors`
        // must agree with it.
        expected += vtoc.isMarkedFree(ref, geometry.sectorsPerTrack) ? 1 : 0;
      }
    }
    SettingsShown settings;
    settings.imageName = kImage;
    CapturingConsole output;
    DiscardingConsole steps;
    JsonRenderer renderer(output, steps);
    // The renderer is driven without a run: settings first, then the volume, then the end, which
    // writes the document.
    renderer.settingsChosen(settings);
    renderer.volumeRead({"DOS 3.3", vtoc.volumeNumber(), vtoc.dosRelease(), vtoc.firstCatalogSector(), vtoc.countFreeSectors(geometry), geometry, {}, 0, 0});
    renderer.runEnded(0);
    JsonValue document = *testing::parseJson(output.text());
    EXPECT_EQ(document.at("image").at("free_sectors").number, expected) << geometry.sectorsPerTrack;
    EXPECT_EQ(document.at("image").at("sectors_per_track").number, geometry.sectorsPerTrack);
  }
}

// The run's messages are kept until the end within a fixed room: those
// that would not fit are counted, and a shorter one after them still goes
// in. A message fits while the room left holds six characters a byte and
// its quotes and comma.
TEST(JsonRenderer, RunMessagesPastTheirRoomAreCounted) {
  const std::string note(1000, 'N');
  const std::string quoted(1000, '"');  // two characters each in the document
  struct Case {
    const char* what;
    std::vector<std::string> notes;
    std::size_t kept;  // from the first
    bool lastKept;     // the last one as well
  };
  // Forty 1000-character notes, and the same followed by a 5-character note that fits after the
  // others are dropped.
  std::vector<std::string> plain(40, note);
  std::vector<std::string> thenShort = plain;
  thenShort.push_back("short");
  std::vector<std::string> escaped(20, quoted);
  const std::vector<Case> cases = {
      // 1003 characters each with its comma: the 28th finds 32768 - 27080
      // characters left, fewer than 6003.
      {"plain", plain, 27, false},
      {"a short one after the dropped", thenShort, 27, true},
      // 2003 each: the 14th finds 32768 - 26038 left, more than 6003, and
      // the 15th 32768 - 28041, fewer.
      {"escaped", escaped, 14, false},
  };
  for (const Case& c : cases) {
    SettingsShown settings;
    settings.imageName = kImage;
    CapturingConsole output;
    DiscardingConsole steps;
    JsonRenderer renderer(output, steps);
    renderer.settingsChosen(settings);
    // Each note becomes one run message, held until the run ends.
    for (const std::string& text : c.notes) renderer.containerNote(text);
    // Ending the run writes the kept messages and, in `messages_dropped`, how many were not kept.
    renderer.runEnded(1);
    std::string error;
    ASSERT_TRUE(testing::isOneLineJsonDocument(output.text(), &error)) << c.what << ": " << error;
    JsonValue document = *testing::parseJson(output.text());
    // The kept messages are always the first `kept`, plus the last when it fit.
    std::vector<std::string> expected(c.notes.begin(), c.notes.begin() + static_cast<std::ptrdiff_t>(c.kept));
    if (c.lastKept) expected.push_back(c.notes.back());
    std::vector<std::string> messages;
    for (const JsonValue& message : document.at("messages").items) messages.push_back(message.text);
    EXPECT_EQ(messages, expected) << c.what;
    // Dropped is what was sent less what was kept: 40 - 27 = 13 for "plain", 41 - 28 = 13 for "a
    // short one after the dropped", and 20 - 14 = 6 for "escaped".
    EXPECT_EQ(document.at("messages_dropped").number, static_cast<double>(c.notes.size() - expected.size()))
        << c.what;
  }
}

// ---- DELETED and CHECK, told to the renderer directly.

TEST(JsonRenderer, DeletedEntriesAndHealthFindings) {
  std::array<std::uint8_t, CatalogEntry::kSize> bytes{};
  bytes[0] = 0xFF;
  // Type byte 0x04, read as a binary file, so `file_type` is 0x06 at the end.
  bytes[2] = 0x04;
  std::array<std::uint8_t, testing::kNameLength> name = DiskBuilder::appleName("GONE");
  // The 30-byte name starts at byte 3 of the entry.
  std::copy(name.begin(), name.end(), bytes.begin() + 3);
  bytes[3 + 29] = 18;  // the list's track, where the last name byte was
  CatalogEntry entry(bytes.data());
  FileEntry facts = describeDeletedEntry(entry);
  DeletedFileRecovery recovery;
  recovery.firstList = {18, 15};
  recovery.listsReadable = true;
  recovery.outcome = FactsOutcome::Failed;
  recovery.dataSectors = 2;
  recovery.listSectors = 1;
  // The sectors recovery doubts, checked later by index: [1][1] is 13.
  recovery.doubtfulSectors = {{18, 14}, {18, 13}};

  HealthReport report;
  report.freeSectors = 400;
  report.dosOnDisk = true;
  HealthFinding cross{FindingKind::CrossLinked};
  // A name with its padding; the finding reports it as "ONE".
  cross.file = FileName("ONE                           ");
  cross.otherFile = FileName("TWO");
  cross.sectors = {{19, 3}};
  report.findings.push_back(cross);
  HealthFinding chain{FindingKind::ListChainBroken};
  chain.file = FileName("THREE");
  chain.list = {20, 1};
  chain.fault = {FaultKind::ListLoops, Severity::Failure, {20, 1}};
  report.findings.push_back(chain);
  HealthFinding offset{FindingKind::ListOffsetWrong};
  offset.list = {20, 2};
  offset.offsetFound = 7;
  offset.offsetExpected = 122;
  report.findings.push_back(offset);
  // The entry's own link is broken: no list holds it, and the link names
  // the sector the text names.
  HealthFinding entryLink{FindingKind::ListChainBroken};
  entryLink.file = FileName("FOUR");
  entryLink.fault = {FaultKind::TrackOffTheDisk, Severity::Failure, {0x7F, 0x7F}};
  report.findings.push_back(entryLink);
  HealthFinding many{FindingKind::CrossLinked};
  many.file = FileName("A");
  many.otherFile = FileName("B");
  many.moreFiles = {FileName("C"), FileName("D")};
  many.moreOwners = {{OwnerKind::File, 2}, {OwnerKind::File, 3}};
  // Nine claimants, though only four files are named.
  many.claimants = 9;
  many.sectors = {{21, 0}, {21, 1}, {21, 2}};
  report.findings.push_back(many);

  SettingsShown settings;
  settings.imageName = kImage;
  CapturingConsole output;
  DiscardingConsole steps;
  // Driven directly: the settings, then one deleted entry, then the health report, then the end of
  // the run.
  JsonRenderer renderer(output, steps);
  renderer.settingsChosen(settings);
  renderer.deletedEntryFound(facts, recovery);
  renderer.healthReported(report);
  renderer.runEnded(0);

  std::string error;
  ASSERT_TRUE(testing::isOneLineJsonDocument(output.text(), &error)) << error << "\n" << output.text();
  JsonValue document = *testing::parseJson(output.text());
  // The deleted entry is the document's first, and only, entry.
  const JsonValue& deleted = document.at("entries").at(0);
  EXPECT_TRUE(deleted.at("deleted").boolean);
  EXPECT_EQ(deleted.at("name").text, "GONE");
  // The 30th raw byte is the list's track, 18, which is 0x12.
  EXPECT_EQ(deleted.at("raw_name").text.substr(58), "12");
  EXPECT_EQ(deleted.at("recovery").at("first_list").at(1).number, 15);
  EXPECT_EQ(deleted.at("recovery").at("outcome").text, "failed");
  EXPECT_EQ(deleted.at("recovery").at("data_sectors").number, 2);
  EXPECT_EQ(deleted.at("recovery").at("doubtful_sectors").at(1).at(1).number, 13);
  // A deleted entry has no `listed` field.
  EXPECT_FALSE(deleted.has("listed"));
  EXPECT_EQ(deleted.at("file_type").number, 0x06);
  EXPECT_FALSE(deleted.has("aux_type"));  // its header was never read

  const JsonValue& check = document.at("check");
  EXPECT_EQ(check.at("free_sectors").number, 400);
  EXPECT_TRUE(check.at("problems").boolean);
  ASSERT_EQ(check.at("findings").items.size(), 5u);
  const JsonValue& first = check.at("findings").at(0);
  EXPECT_EQ(first.at("kind").text, "cross_linked");
  EXPECT_EQ(first.at("file").text, "ONE");
  EXPECT_EQ(first.at("other_file").text, "TWO");
  EXPECT_EQ(first.at("sectors").at(0).at(0).number, 19);
  const JsonValue& second = check.at("findings").at(1);
  EXPECT_EQ(second.at("fault").text, "list_loops");
  EXPECT_EQ(second.at("list").at(1).number, 1);
  EXPECT_EQ(second.at("link").at(0).number, 20);
  const JsonValue& fourth = check.at("findings").at(3);
  EXPECT_FALSE(fourth.has("list"));
  // The fourth finding's link is its fault's sector, 0x7F/0x7F.
  EXPECT_EQ(fourth.at("link").at(0).number, 0x7F);
  EXPECT_EQ(fourth.at("link").at(1).number, 0x7F);
  const JsonValue& fifth = check.at("findings").at(4);
  EXPECT_EQ(fifth.at("claimants").number, 9);
  ASSERT_EQ(fifth.at("more_files").items.size(), 2u);
  EXPECT_EQ(fifth.at("more_files").at(1).text, "D");
  EXPECT_EQ(fifth.at("sectors").items.size(), 3u);
  // `claimants` appears only where the finding sets it, as the fifth one does.
  EXPECT_FALSE(first.has("claimants"));
  EXPECT_EQ(check.at("findings").at(2).at("offset_expected").number, 122);
  // And every line the text mode words for it.
  std::vector<std::string> lines;
  // `check.text` must hold, in order, the same lines the text mode words for the report.
  wordHealthReport(report, [&lines](std::string_view line) { lines.emplace_back(line); });
  ASSERT_EQ(check.at("text").items.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(check.at("text").at(i).text, lines[i]);
  // The deleted entry's `listing_line` is the line the text mode prints for it.
  EXPECT_EQ(deleted.at("listing_line").text, deletedLine(facts, recovery).view());
}

}  // namespace
}  // namespace brackwater
