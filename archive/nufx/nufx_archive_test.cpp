// Reading NuFX archives made by the test builder (and, where it is
// installed, by NuLib2): records, names, dates, forks in every thread
// format, disks, wrappers, and one case for each kind of damage.

#include "archive/nufx/nufx_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/nufx_builder.h"

namespace brackwater::nufx {
namespace {

using namespace brackwater::testing::nufx;

// Turns a string's characters into bytes, used both as fork content and as names.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Fails the test if no archive is found but still returns an empty Archive, so the calling test
// can go on checking.
Archive read(const Bytes& bytes, std::size_t limit = kExpandedLimit) {
  std::optional<Archive> archive = readArchive(bytes, limit);
  EXPECT_TRUE(archive.has_value());
  return archive.value_or(Archive{});
}

// Only the kinds, in order, so a case can compare its whole fault list at once.
std::vector<FaultKind> kinds(const Archive& archive) {
  std::vector<FaultKind> out;
  for (const Fault& fault : archive.faults) out.push_back(fault.kind);
  return out;
}

// Each thread format 0 to 7 is used for both the data and the resource fork of one record, which
// also has a comment thread that must not disturb anything.
TEST(NufxArchive, ReadsFilesInEveryThreadFormat) {
  const Bytes data = varied(20000, 9);
  const Bytes resource = varied(3000, 4, 5);
  for (const std::uint16_t format : {0, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(format);
    // The expected parts below show the name split at ':' while '/' stays inside a part.
    RecordLayout record = fileRecord("dir:sub:File/with slash", data, format);
    record.threads.push_back(resourceThread(resource, format));
    record.storageType = 5;
    record.fileType = 0xB3;
    record.auxType = 0xDB07;
    record.access = 0x21;
    record.fileSystem = 1;
    record.created = nufxDate(1993, 7, 1, 17, 45);
    // Year byte 124 is at least 40, so dateFrom maps it to 1900 + 124.
    record.modified = {0, 5, 9, 124, 30, 11, 0, 1};  // 31 December 2024 09:05
    record.threads.push_back(commentThread("a comment"));
    const Archive archive = read(buildArchive(archiveOf({record})));
    EXPECT_TRUE(archive.faults.empty());
    ASSERT_EQ(archive.records.size(), 1u);
    const Record& got = archive.records[0];
    EXPECT_EQ(got.pathParts, (std::vector<std::string>{"dir", "sub", "File/with slash"}));
    EXPECT_EQ(got.path, "dir/sub/File/with slash");
    EXPECT_EQ(got.fileType, 0xB3u);
    EXPECT_EQ(got.auxType, 0xDB07u);
    EXPECT_EQ(got.access, 0x21u);
    EXPECT_EQ(got.storageType, 5);
    EXPECT_FALSE(got.isDisk);
    // ASSERT is used so that the byte comparison only runs once the fork is known to be good.
    ASSERT_TRUE(got.data.good);
    EXPECT_TRUE(got.data.bytes == data);
    EXPECT_EQ(got.data.format, format);
    ASSERT_TRUE(got.resource.good);
    EXPECT_TRUE(got.resource.bytes == resource);
    EXPECT_TRUE(got.created.present);
    EXPECT_EQ(std::vector<int>({got.created.year, got.created.month, got.created.day, got.created.hour, got.created.minute}),
              std::vector<int>({1993, 7, 1, 17, 45}));
    EXPECT_EQ(std::vector<int>({got.modified.year, got.modified.month, got.modified.day, got.modified.hour, got.modified.minute}),
              std::vector<int>({2024, 12, 31, 9, 5}));
    EXPECT_FALSE(got.archived.present);
  }
}

// Each case builds a one-record archive and checks the joined path and that the data fork still
// expands.
TEST(NufxArchive, NamesFollowTheRecordAndItsSeparator) {
  struct Case {
    const char* what;
    RecordLayout record;
    std::string path;
  };
  // With version 0, a separator of '/' and the first thread erased, the expected path comes from
  // the header name, split at '/' and rejoined.
  RecordLayout headerName = fileRecord("", text("x"));
  headerName.threads.erase(headerName.threads.begin());
  headerName.version = 0;
  headerName.separator = '/';
  headerName.headerName = "OLD/STYLE";
  RecordLayout high = fileRecord("\xC8\xC5\xCC\xCC\xCF", text("x"));  // "HELLO" with bit 7 set
  RecordLayout roman = fileRecord("caf\x8E \xAA", text("x"));  // Mac OS Roman e-acute and trade mark
  RecordLayout pipe = fileRecord("a|b:c", text("x"));
  // With '|' as the separator, ':' is an ordinary character, and the output joins parts with '/'.
  pipe.separator = '|';
  RecordLayout bothNames = fileRecord("thread", text("x"));
  // Both a header name and a name thread are present; the non-empty thread name replaces the
  // header's.
  bothNames.version = 1;
  bothNames.headerName = "header";
  // The leading, doubled and trailing separators make empty parts, which name() drops.
  RecordLayout emptyParts = fileRecord(":a::b:", text("x"));
  RecordLayout clampedOptions = fileRecord("opts", text("x"));
  clampedOptions.version = 1;
  clampedOptions.optionList = Bytes(4, 0x11);
  // read never uses the option list's size, so a size past the attribute area changes neither the
  // name nor the data.
  clampedOptions.optionListSize = 400;  // more than the room: old GS/ShrinkIt
  const std::vector<Case> cases = {
      {"name in the header", headerName, "OLD/STYLE"},
      {"bit 7 set on every byte", high, "HELLO"},
      {"Mac OS Roman", roman, "caf\xC3\xA9 \xE2\x84\xA2"},
      {"a separator of its own", pipe, "a/b:c"},
      {"a name thread wins over the header", bothNames, "thread"},
      {"empty components", emptyParts, "a/b"},
      {"an option list size past its room", clampedOptions, "opts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Archive archive = read(buildArchive(archiveOf({c.record})));
    EXPECT_TRUE(archive.faults.empty());
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_EQ(archive.records[0].path, c.path);
    EXPECT_TRUE(archive.records[0].data.good);
  }
}

TEST(NufxArchive, EmptyAndMissingForks) {
  // With the last thread removed and storage type 5, read supplies an empty data fork and an empty
  // resource fork, both good because the header CRC holds.
  RecordLayout noThreads = fileRecord("none", {});
  noThreads.threads.pop_back();
  noThreads.storageType = 5;
  RecordLayout emptyResource = fileRecord("empty", {});
  // A resource thread of length zero expands to an empty but good fork.
  emptyResource.threads.push_back(resourceThread({}));
  const Archive archive = read(buildArchive(archiveOf({noThreads, emptyResource})));
  ASSERT_EQ(archive.records.size(), 2u);
  for (const Record& record : archive.records) {
    EXPECT_TRUE(record.data.present && record.data.good && record.data.bytes.empty());
    EXPECT_TRUE(record.resource.present && record.resource.good && record.resource.bytes.empty());
  }
  // No resource thread and, as the expectation shows, no storage type of 5, so the resource fork
  // is not present at all.
  const Archive plain = read(buildArchive(archiveOf({fileRecord("plain", text("abc"))})));
  EXPECT_FALSE(plain.records[0].resource.present);
}

// The disk's length is the block count times the block size from the header, not the thread EOF,
// so a thread EOF of 0 still yields the whole image.
TEST(NufxArchive, DiskRecordsTakeTheirLengthFromTheHeader) {
  const Bytes image = varied(143360, 11);
  struct Case {
    const char* what;
    std::uint16_t format;
    std::uint16_t version;
    std::uint32_t blocks;
    std::uint16_t blockSize;
    std::uint16_t fileSystem;
  };
  // Every case must give 280 × 512 = 143360 bytes. Block size 2 is a storage type and becomes 512;
  // 256 on file system 2 with 280 blocks is also read as 512.
  const std::vector<Case> cases = {
      {"LZW/1, version 1, thread EOF 0", 2, 1, 280, 512, 0},
      {"LZW/2, version 3", 3, 3, 280, 512, 1},
      {"uncompressed", 0, 3, 280, 512, 1},
      {"a storage type in place of the block size", 2, 1, 280, 2, 1},
      {"256-byte blocks on a DOS 3.3 disk", 3, 3, 280, 256, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordLayout record = diskRecord("NEW.DISK", image, c.format, c.blocks, c.blockSize);
    record.version = c.version;
    record.fileSystem = c.fileSystem;
    const Archive archive = read(buildArchive(archiveOf({record})));
    EXPECT_TRUE(archive.faults.empty());
    ASSERT_EQ(archive.records.size(), 1u);
    EXPECT_TRUE(archive.records[0].isDisk);
    ASSERT_TRUE(archive.records[0].disk.good);
    EXPECT_TRUE(archive.records[0].disk.bytes == image);
    EXPECT_EQ(archive.records[0].path, "NEW.DISK");
  }
}

// The same two-record archive is found at each wrapper's offset and reads the same way.
TEST(NufxArchive, FindsTheArchiveBehindItsWrappers) {
  const Bytes archive = buildArchive(archiveOf({fileRecord("A", text("alpha"), 3), fileRecord("B", text("beta"))}));
  struct Case {
    const char* what;
    Bytes file;
    Wrapper wrapper;
    std::size_t offset;
  };
  // The offsets here are the sizes used by locateArchive: 128, 12005, and their sum for .bse.
  const std::vector<Case> cases = {
      {"bare", archive, Wrapper::None, 0},
      {".bxy", wrapBinaryII(archive), Wrapper::BinaryII, 128},
      {".sea", wrapSelfExtracting(archive), Wrapper::SelfExtracting, 12005},
      {".bse", wrapBinaryII(wrapSelfExtracting(archive)), Wrapper::BinaryIISelfExtracting, 128 + 12005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Archive read = nufx::read(c.file);
    EXPECT_EQ(read.location.wrapper, c.wrapper);
    EXPECT_EQ(read.location.offset, c.offset);
    EXPECT_TRUE(read.faults.empty());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].data.bytes, text("beta"));
  }
  // A Binary II archive of several files that starts with a NuFX archive is no .bxy.
  EXPECT_FALSE(readArchive(wrapBinaryII(archive, 1)).has_value());
  // These bytes lack the master signature at every offset, so readArchive returns nothing.
  EXPECT_FALSE(readArchive(text("NuFile, but not really")).has_value());
}

// Each case damages one thing and checks the exact fault list, how many records were kept, and
// whether each kept record's fork is good.
TEST(NufxArchive, ReportsEachKindOfDamage) {
  const Bytes data = varied(9000, 5);
  auto good = [&](const std::string& name) { return fileRecord(name, data, 3); };
  struct Case {
    const char* what;
    Bytes file;
    std::vector<FaultKind> faults;
    // One entry per record that should appear in archive.records, so its size also checks where
    // reading stopped.
    std::vector<bool> goodData;  // per record read
    std::size_t limit = kExpandedLimit;
  };
  std::vector<Case> cases;
  {
    ArchiveLayout layout = archiveOf({good("a")});
    layout.breakMasterCrc = true;
    // The master CRC fault is only noted, so the record is still read and good.
    cases.push_back({"master CRC wrong", buildArchive(layout), {FaultKind::MasterCrcWrong}, {true}});
  }
  {
    RecordLayout broken = good("b");
    broken.breakSignature = true;
    // Reading stops at the damaged signature, so only record a is kept.
    cases.push_back({"record signature missing",
                     buildArchive(archiveOf({good("a"), broken, good("c")})),
                     {FaultKind::RecordSignatureMissing},
                     {true}});
  }
  {
    RecordLayout broken = good("b");
    broken.breakHeaderCrc = true;
    // Only one fault is expected because expand sets the fork's fault without adding another
    // archive fault; records a and c stay good.
    cases.push_back({"header CRC wrong", buildArchive(archiveOf({good("a"), broken, good("c")})),
                     {FaultKind::HeaderCrcWrong}, {true, false, true}});
  }
  {
    RecordLayout broken = good("b");
    // threads[1] is the data thread here. With version 3 the CRC of the expanded bytes is checked,
    // and 0x1234 does not match.
    broken.threads[1].crc = 0x1234;
    cases.push_back({"thread CRC wrong", buildArchive(archiveOf({good("a"), broken, good("c")})),
                     {FaultKind::ThreadCrcWrong}, {true, false, true}});
  }
  {
    RecordLayout broken = fileRecord("b", data, 2);
    // Version 1 skips the thread CRC check, so only LZW/1's own CRC can catch the flipped bit.
    broken.version = 1;
    Bytes stored = compressLzw1(data);
    stored[1] ^= 0x40;
    broken.threads[1].stored = stored;
    cases.push_back({"LZW/1 CRC wrong", buildArchive(archiveOf({broken, good("c")})), {FaultKind::Lzw1CrcWrong},
                     {false, true}});
  }
  {
    RecordLayout broken = good("b");
    Bytes stored = compressLzw2(data);
    // The thread still claims 9000 expanded bytes, but the truncated stream cannot produce them.
    stored.resize(stored.size() - 20);
    broken.threads[1].stored = stored;
    cases.push_back({"a stream that cannot expand", buildArchive(archiveOf({broken, good("c")})),
                     {FaultKind::CannotExpand}, {false, true}});
  }
  {
    RecordLayout squeezed = good("b");
    squeezed.threads[1].stored = Bytes{0, 0};
    // Format 9 is outside ThreadFormat, so expand reports FormatNotSupported along with the format
    // number.
    squeezed.threads[1].format = 9;
    squeezed.threads[1].crc = 0;
    cases.push_back({"a format not expanded here", buildArchive(archiveOf({squeezed, good("c")})),
                     {FaultKind::FormatNotSupported}, {false, true}});
  }
  {
    Bytes file = buildArchive(archiveOf({good("a"), good("b")}));
    // Dropping 100 bytes leaves record b's data running past the end. b is kept with a CutShort
    // fork, and the single fault comes from read.
    file.resize(file.size() - 100);
    cases.push_back({"cut short", file, {FaultKind::CutShort}, {true, false}});
  }
  {
    ArchiveLayout layout = archiveOf({good("a")});
    // Three are stated but one is present, so reading ends at the end of the bytes with
    // FewerRecords.
    layout.statedRecords = 3;
    cases.push_back({"fewer records than stated", buildArchive(layout), {FaultKind::FewerRecords}, {true}});
  }
  {
    // 0xFFFFFF blocks × 512 is far above the 32 MiB default limit, so the disk is refused without
    // allocating anything, and record c still reads.
    RecordLayout disk = diskRecord("HUGE", Bytes(512, 0), 0, 0xFFFFFF, 512);
    cases.push_back({"an absurd disk size", buildArchive(archiveOf({disk, good("c")})), {FaultKind::DiskSizeAbsurd},
                     {false, true}});
  }
  // With a limit of 12000, the first 9000-byte fork leaves 3000, which is too little for the
  // second.
  cases.push_back({"a fork past the expanded limit", buildArchive(archiveOf({good("a"), good("b")})),
                   {FaultKind::ForkTooLarge}, {true, false}, 12000});
  {
    RecordLayout broken = good("b");
    // An attribute count below 58 is refused as untrusted, so record b is not kept.
    broken.attributeCount = 40;
    cases.push_back({"an attribute count below 58", buildArchive(archiveOf({good("a"), broken})),
                     {FaultKind::RecordHeaderUntrusted}, {true}});
  }
  {
    RecordLayout broken = good("b");
    broken.version = 4;
    cases.push_back({"a record version past 3", buildArchive(archiveOf({broken})),
                     {FaultKind::RecordHeaderUntrusted}, {}});
  }
  {
    RecordLayout broken = good("b");
    // The thread headers would need 4 GiB, more than the file has, so the count fails the divided
    // bounds check as CutShort.
    broken.threadCount = 0x10000000;
    cases.push_back({"an absurd thread count", buildArchive(archiveOf({broken})), {FaultKind::CutShort}, {}});
  }
  {
    Bytes file = buildArchive(archiveOf({good("a")}));
    // Thirty bytes still hold the master signature but fall short of the 48-byte master header.
    file.resize(30);
    cases.push_back({"a master header cut short", file, {FaultKind::CutShort}, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Archive archive = read(c.file, c.limit);
    EXPECT_EQ(kinds(archive), c.faults);
    ASSERT_EQ(archive.records.size(), c.goodData.size());
    for (std::size_t i = 0; i < c.goodData.size(); ++i) {
      // A disk record is judged by its disk image, and any other record by its data fork.
      const Fork& fork = archive.records[i].isDisk ? archive.records[i].disk : archive.records[i].data;
      EXPECT_EQ(fork.good, c.goodData[i]) << "record " << i;
      if (fork.good) {
        EXPECT_TRUE(fork.bytes == data);
      } else {
        // A fork that is not good must hold no bytes and must name its fault.
        EXPECT_TRUE(fork.bytes.empty());
        EXPECT_TRUE(fork.fault.has_value());
      }
    }
  }
}

// Each case is traced through dateFrom's own rules: the year window, the day and month stored
// minus one, and the range checks.
TEST(NufxArchive, DatesBecomeNeutralDates) {
  struct Case {
    DateBytes bytes;
    bool present;
    int year, month, day, hour, minute;
  };
  // The second case has year byte 5 and zero day and month bytes, giving 1 January 2005. A month
  // byte of 12 becomes 13, and a minute of 60 is out of range, so both dates are absent.
  const std::vector<Case> cases = {
      {{0, 0x2D, 0x11, 0x5D, 0x00, 0x06, 0, 0}, true, 1993, 7, 1, 17, 45},
      {{0, 0, 0, 5, 0, 0, 0, 0}, true, 2005, 1, 1, 0, 0},
      {{0, 59, 23, 124, 30, 11, 0, 7}, true, 2024, 12, 31, 23, 59},
      {{0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0},
      {{0, 0, 0, 90, 0, 12, 0, 0}, false, 0, 0, 0, 0, 0},  // month 13
      {{0, 60, 0, 90, 0, 0, 0, 0}, false, 0, 0, 0, 0, 0},  // minute 60
  };
  for (const Case& c : cases) {
    const DateStamp date = dateFrom(c.bytes);
    EXPECT_EQ(date.present, c.present);
    if (!c.present) continue;
    EXPECT_EQ(std::vector<int>({date.year, date.month, date.day, date.hour, date.minute}),
              std::vector<int>({c.year, c.month, c.day, c.hour, c.minute}));
  }
}

// NuLib2 makes the archive (its default LZW/2) from files the test writes;
// the reader must give back the same names and bytes.
TEST(NufxArchive, ReadsWhatNuLib2Writes) {
  // The shell's command -v reports whether nulib2 is on the path; when it is not, the test is
  // skipped rather than failed.
  if (std::system("command -v nulib2 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "nulib2 is not installed (Debian package nulib2): no archive from NuLib2 to read";
  }
  // The random seed and std::rand make the directory name differ between runs, and remove_all
  // clears any directory already there.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("brackwater-nulib2-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::rand()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "in" / "SUB");
  std::map<std::string, Bytes> files = {
      {"EMPTY", {}},
      {"ONE", {0x41}},
      {"RUNS", Bytes(10000, 0xDB)},
      {"TEXT", varied(150000, 12)},
      {"SUB/CHUNK", varied(4096, 3, 4)},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir / "in" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs from the input directory so the stored names are relative, and SUB/CHUNK is expected back
  // as the path "SUB/CHUNK".
  const std::string command = "cd '" + (dir / "in").string() + "' && nulib2 -a '" + (dir / "out.shk").string() +
                              "' EMPTY ONE RUNS TEXT SUB/CHUNK >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "out.shk", std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The directory is removed before any check, so a failing check leaves nothing behind.
  std::filesystem::remove_all(dir);
  const Archive archive = read(bytes);
  EXPECT_TRUE(archive.faults.empty());
  std::map<std::string, Bytes> got;
  bool sawLzw2 = false;
  for (const Record& record : archive.records) {
    EXPECT_TRUE(record.data.good) << record.path;
    got[record.path] = record.data.bytes;
    // Checks that at least one record used LZW/2, the format the comment above this test names as
    // NuLib2's default.
    sawLzw2 = sawLzw2 || record.data.format == 3;
  }
  EXPECT_TRUE(got == files);
  EXPECT_TRUE(sawLzw2);
}

}  // namespace
}  // namespace brackwater::nufx
