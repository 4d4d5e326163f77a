// make_seed_corpus DIR: writes the fuzzer's seed corpus into DIR, one file
// per input: the sample disk and every damaged or awkward disk of
// tests/fuzz/damaged_disks.h, each under several command lines, and a few
// images of the wrong size.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"
#include "tests/fuzz/damaged_disks.h"
#include "tests/fuzz/fuzz_run.h"
#include "tests/binary2_builder.h"
#include "tests/cpm_builder.h"
#include "tests/diskcopy_builder.h"
#include "tests/nufx_builder.h"
#include "tests/pascal_builder.h"
#include "tests/prodos_builder.h"

namespace {

namespace fuzz = brackwater::fuzzing;
namespace damaged = brackwater::testing::damaged;
using Image = std::vector<std::uint8_t>;

struct CommandLine {
  const char* name;
  std::uint8_t switches;
  std::uint8_t modes;
};

constexpr CommandLine kCommandLines[] = {
    {"listing", 0, 0},
    {"dump", fuzz::kDumpFiles, 0},
    {"dump-keeptail-convert-into-out",
     fuzz::kDumpFiles | fuzz::kKeepTail | fuzz::kConvertText | fuzz::kPrefixDirectory, 0},
    {"dump-dropheader-nocomment-verbose-prefixed",
     fuzz::kDumpFiles | fuzz::kDropHeader | fuzz::kNoComment | fuzz::kVerbose | fuzz::kTextFilesOnly,
     fuzz::kPlainPrefix},
    {"printshop-over-old-pair", fuzz::kVerbose, fuzz::kPrintShop | fuzz::kOldLibraryPair},
    {"hires-and-printshop", fuzz::kVerbose | fuzz::kPrefixDirectory,
     fuzz::kHires | fuzz::kPrintShop | fuzz::kUsageFirst},
    {"json-dump-verbose", fuzz::kDumpFiles | fuzz::kKeepTail | fuzz::kVerbose | fuzz::kPrefixDirectory, fuzz::kJson},
};

struct Disk {
  std::string name;
  Image image;
};

std::vector<Disk> seedDisks() {
  using damaged::LinkPlace;
  std::vector<Disk> disks{
      {"sample", brackwater::testing::buildSampleDisk().bytes()},
      {"zeros", damaged::filledImage(0x00)},
      {"ones", damaged::filledImage(0xFF)},
      {"random", damaged::randomDiskWithValidVtoc(1)},
      {"catalog-loop", damaged::catalogLoop().bytes()},
      {"list-loop", damaged::listLoop().bytes()},
      {"list-to-itself", damaged::listChainToItself().bytes()},
      {"off-disk-vtoc-catalog", damaged::linkOffTheDisk(LinkPlace::VtocFirstCatalog).bytes()},
      {"off-disk-catalog-next", damaged::linkOffTheDisk(LinkPlace::CatalogNext).bytes()},
      {"off-disk-first-list", damaged::linkOffTheDisk(LinkPlace::EntryFirstList).bytes()},
      {"off-disk-next-list", damaged::linkOffTheDisk(LinkPlace::ListNext).bytes()},
      {"off-disk-listing-pair", damaged::linkOffTheDisk(LinkPlace::ListingDataPair).bytes()},
      {"off-disk-text-scan-pair", damaged::linkOffTheDisk(LinkPlace::TextScanPair).bytes()},
      {"off-disk-writer-text-pair", damaged::linkOffTheDisk(LinkPlace::WriterTextPair).bytes()},
      {"off-disk-writer-binary-pair", damaged::linkOffTheDisk(LinkPlace::WriterBinaryPair).bytes()},
      {"list-offset-65414", damaged::listAtOffset(65414).bytes()},
      {"list-offset-65415", damaged::listAtOffset(65415).bytes()},
      {"list-offset-65535", damaged::listAtOffset(65535).bytes()},
      {"header-beyond-map", damaged::headerBeyondMap().bytes()},
      {"holes-text", damaged::holesEverywhere(brackwater::testing::kTypeText).bytes()},
      {"holes-binary", damaged::holesEverywhere(brackwater::testing::kTypeBinary).bytes()},
      {"full-catalog", damaged::fullCatalog().bytes()},
      {"largest-file", damaged::largestFile().bytes()},
      {"pictures", damaged::pictureDisk().bytes()},
      {"picture-off-disk", damaged::pictureWithSectorOffTheDisk().bytes()},
      {"awkward-names", damaged::awkwardNames().bytes()},
      // A volume in the other sector order than the name gives, and a
      // freshly formatted CP/M disk: the two ways of telling what a dump holds.
      {"prodos-order-full-catalog", brackwater::testing::prodosOrderImage(damaged::fullCatalog().bytes())},
      {"cpm-formatted", damaged::filledImage(0xE5)},
  };
  // ProDOS volumes: one of every kind of file in either order, and the same
  // with an index pointer off the volume, a directory loop, a file deleted.
  namespace pd = brackwater::testing::prodos;
  const pd::VolumeLayout layout = pd::everyKindOfFile();
  pd::BuiltVolume built = pd::buildVolume(layout);
  disks.push_back({"prodos-every-kind", pd::toDosOrder(built.image)});
  disks.push_back({"prodos-every-kind-prodos-order", built.image});
  pd::BuiltVolume offVolume = pd::buildVolume(layout);
  pd::setIndexPointer(offVolume, offVolume.placed.at("Sapling.Bin").keyBlock, 3, 5000);
  disks.push_back({"prodos-index-off-volume", pd::toDosOrder(offVolume.image)});
  pd::BuiltVolume loop = pd::buildVolume(layout);
  pd::setNextLink(loop, 5, 3);
  disks.push_back({"prodos-directory-loop", pd::toDosOrder(loop.image)});
  pd::BuiltVolume deleted = pd::buildVolume(layout);
  pd::destroy(deleted, "Sapling.Bin");
  disks.push_back({"prodos-deleted", pd::toDosOrder(deleted.image)});
  // An Apple Pascal volume (every kind of file) and a CP/M disk (every
  // user, attribute and extent shape), as .dsk dumps.
  disks.push_back({"pascal-every-kind", pd::toDosOrder(brackwater::testing::pascal::buildVolume(
                                            brackwater::testing::pascal::everyKind()).image)});
  disks.push_back({"cpm-every-kind",
                   brackwater::testing::cpm::buildVolume(brackwater::testing::cpm::everyKindOfFile()).image});
  return disks;
}

// What DOS's own rules read differently: a catalog divider, a file whose
// second list gives the wrong offset, a never-used entry with a file and a
// deleted file after it; on a DOS 3.3 or a DOS 3.2 disk.
brackwater::testing::DiskBuilder dosRulesDisk(int sectorsPerTrack) {
  namespace build = brackwater::testing;
  build::DiskBuilder disk(sectorsPerTrack);
  Image contents(130 * brackwater::kSectorSize, 0x41);
  build::FileHandle big = disk.addFile("TWO LISTS", build::kTypeBinary, build::DiskBuilder::binaryContents(0x2000, contents));
  const std::size_t offsetAt = build::sectorOffset(big.listSectors.at(1)) + brackwater::format::kListSectorOffset;
  disk.setByte(offsetAt, 0x2C);  // 300 in place of 122
  disk.setByte(offsetAt + 1, 0x01);
  const brackwater::SectorRef catalog{17, static_cast<std::uint8_t>(sectorsPerTrack - 1)};
  disk.writeEntry(catalog, 1, {.firstList = {0x40, 0x00}, .name = "--------------", .sectorCount = 0});
  build::EntryFields after{.firstList = big.listSectors.at(0), .type = build::kTypeBinary, .name = "AFTER",
                           .sectorCount = 2};
  disk.writeEntry(catalog, 3, after);
  after.name = "GONE";
  after.deleted = true;
  disk.writeEntry(catalog, 4, after);
  return disk;
}

bool writeSeed(const std::filesystem::path& path, const Image& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool writeCorpus(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  int written = 0;
  for (const Disk& disk : seedDisks()) {
    for (const CommandLine& commandLine : kCommandLines) {
      Image input = fuzz::composeFuzzInput(commandLine.switches, commandLine.modes, disk.image);
      if (!writeSeed(directory / (disk.name + "-" + commandLine.name), input)) return false;
      ++written;
    }
  }
  // The size check: one byte short, one byte over, and nothing at all.
  const Image sample = brackwater::testing::buildSampleDisk().bytes();
  const std::size_t sizes[] = {sample.size() - 1, sample.size() + 1, 0};
  for (std::size_t size : sizes) {
    Image image(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(std::min(size, sample.size())));
    image.resize(size, 0xA0);
    Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles, fuzz::kRawSizeBits, image);
    if (!writeSeed(directory / ("raw-size-" + std::to_string(size)), input)) return false;
    ++written;
  }
  // The newer switches on the sample disk.
  const struct {
    std::uint8_t extras;
    std::uint8_t newest;
  } extras[] = {{fuzz::kExport, 0},
                {fuzz::kKeepGoing | fuzz::kDeleted | fuzz::kCheck, 0},
                {fuzz::kExport | fuzz::kDeleted | fuzz::kKeepGoing, 0},
                {fuzz::kDeleted, fuzz::kKeepTypes},
                {fuzz::kExport, fuzz::kKeepTypes}};
  for (const auto& extra : extras) {
    Image input =
        fuzz::composeFuzzInput(fuzz::kDumpFiles | fuzz::kPrefixDirectory, 0, sample, extra.extras, extra.newest);
    if (!writeSeed(directory / ("sample-extras-" + std::to_string(extra.extras) + "-" + std::to_string(extra.newest)),
                   input)) {
      return false;
    }
    ++written;
  }
  // Every disk read directly by DOS's own rules too, and the disks made for
  // them (a DOS 3.2 one at its own size), with and without deleted entries.
  std::vector<Disk> dosRulesDisks = seedDisks();
  dosRulesDisks.push_back({"dos-rules", dosRulesDisk(16).bytes()});
  dosRulesDisks.push_back({"dos-rules-13", dosRulesDisk(13).volumeBytes()});
  for (const Disk& disk : dosRulesDisks) {
    for (std::uint8_t deleted : {std::uint8_t{0}, fuzz::kDeleted}) {
      const std::uint8_t modes = disk.image.size() == brackwater::kDiskImageSize ? 0 : fuzz::kRawSizeBits;
      Image input = fuzz::composeFuzzInput(0, modes, disk.image, deleted, fuzz::kDosRules);
      if (!writeSeed(directory / ("dos-rules-" + disk.name + "-" + std::to_string(deleted)), input)) return false;
      ++written;
    }
  }
  // The sample disk in every container, and through the container shapes.
  namespace encode = brackwater::testing;
  const std::pair<const char*, Image> containers[] = {
      {"po", encode::prodosOrderImage(sample)},
      {"2mg", encode::twoImgImage(sample, encode::TwoImgPayload::DosOrder)},
      {"2mg-nibbles", encode::twoImgImage(sample, encode::TwoImgPayload::Nibbles)},
      {"nib", encode::nibImage(sample)},
      {"woz1", encode::wozImage(sample, encode::WozVersion::One)},
      {"woz2", encode::wozImage(sample, encode::WozVersion::Two)},
      {"gzip", encode::gzipped(sample)},
  };
  for (const auto& [name, image] : containers) {
    Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles, fuzz::kRawSizeBits, image, fuzz::kCheck);
    if (!writeSeed(directory / (std::string("container-") + name), input)) return false;
    ++written;
  }
  for (std::uint8_t shape = 0; shape < 8; ++shape) {
    Image shaped{shape};
    shaped.insert(shaped.end(), sample.begin(), sample.end());
    Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles, 0, shaped, fuzz::kContainerShape);
    if (!writeSeed(directory / ("container-shape-" + std::to_string(shape)), input)) return false;
    ++written;
  }
  // A ProDOS volume (a DOS-order dump) with deleted files and a damaged
  // bitmap, under CHECK and DELETED, as text and as JSON.
  namespace pb = brackwater::testing::prodos;
  pb::BuiltVolume prodos = pb::buildVolume(pb::volume(
      "FUZZ", 280,
      {pb::file("SEED", pb::pattern(200, 1)), pb::file("SAPLING", pb::pattern(2000, 2)),
       pb::file("TREE", pb::pattern(132000, 3)), pb::file("GONE", pb::pattern(1500, 4))}));
  pb::destroy(prodos, "GONE");
  pb::destroy(prodos, "SEED");
  pb::setBitmapFree(prodos, 200, false);
  pb::setBitmapFree(prodos, 2, true);
  const Image prodosDump = pb::toDosOrder(prodos.image);
  for (std::uint8_t modes : {std::uint8_t{0}, fuzz::kJson}) {
    Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles | fuzz::kVerbose, modes, prodosDump,
                                         fuzz::kDeleted | fuzz::kCheck | fuzz::kKeepGoing);
    if (!writeSeed(directory / ("prodos-deleted-check-" + std::to_string(modes)), input)) return false;
    ++written;
  }
  // Every kind of ProDOS file, resource fork and subdirectories included,
  // with its types kept in the output names.
  {
    Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles | fuzz::kPrefixDirectory, 0,
                                         pb::buildVolume(pb::everyKindOfFile()).image,
                                         fuzz::kProdosName | fuzz::kDeleted, fuzz::kKeepTypes);
    if (!writeSeed(directory / "prodos-every-kind-keeptypes", input)) return false;
    ++written;
  }
  // Block images: the volume's first blocks, padded by the keyword byte to
  // 800 KB or a hard disk's 65,535 blocks, or a 400-block volume whole; each
  // under the newer switches too.
  namespace pd = pb;
  auto firstBlocks = [](std::uint32_t totalBlocks, std::size_t kept) {
    Image image = pd::buildVolume(pd::everyKindOfFile(totalBlocks)).image;
    image.resize(std::min(image.size(), kept * 512));
    return image;
  };
  const struct {
    const char* name;
    Image image;
    std::uint8_t size;
  } blockImages[] = {
      {"800k", firstBlocks(1600, 64), fuzz::kBlocks800K},
      {"hard-disk", firstBlocks(65535, 96), fuzz::kHardDisk},
      {"400-blocks", firstBlocks(400, 400), fuzz::kWholeBlocks},
  };
  const std::uint8_t blockExtras[] = {0, fuzz::kExport, fuzz::kKeepGoing | fuzz::kDeleted | fuzz::kCheck};
  for (const auto& blockImage : blockImages) {
    for (const CommandLine& commandLine : kCommandLines) {
      for (std::uint8_t extra : blockExtras) {
        Image input = fuzz::composeFuzzInput(commandLine.switches, commandLine.modes, blockImage.image,
                                             static_cast<std::uint8_t>(extra | fuzz::kProdosName | blockImage.size));
        if (!writeSeed(directory / (std::string("block-") + blockImage.name + "-" + commandLine.name + "-" +
                                    std::to_string(extra)),
                       input)) {
          return false;
        }
        ++written;
      }
    }
  }
  // Archives, at their own sizes: a .sdk of the sample disk, an archive of
  // files with both forks (one record damaged), a Binary II archive and a
  // DiskCopy image, listed, written and checked.
  {
    namespace nx = brackwater::testing::nufx;
    nx::RecordLayout forked = nx::fileRecord("DIR:Forked", pd::pattern(3000, 5), 3);
    forked.storageType = 5;
    forked.threads.push_back(nx::resourceThread(pd::pattern(700, 6), 2));
    nx::RecordLayout damaged = nx::fileRecord("BAD", pd::pattern(900, 7), 0);
    damaged.threads[1].crc = 0x1234;
    brackwater::testing::Binary2File folder;
    folder.name = "DOCS";
    folder.directory = true;
    brackwater::testing::Binary2File squeezed;
    squeezed.name = "DOCS/NOTE";
    squeezed.data = Image(2000, 'A');
    squeezed.squeezed = true;
    brackwater::testing::DiskCopyFields copy;
    copy.blocks = pd::buildVolume(pd::everyKindOfFile(800)).image;
    const std::pair<const char*, Image> archives[] = {
        {"sdk", nx::buildArchive(nx::archiveOf({nx::diskRecord("S", encode::prodosOrderImage(sample), 3, 280, 512)}))},
        {"shk", nx::buildArchive(nx::archiveOf({nx::fileRecord("README", pd::pattern(500, 8), 2), forked, damaged}))},
        {"bny", brackwater::testing::buildBinary2({folder, squeezed})},
        {"dc42", brackwater::testing::buildDiskCopy(copy)},
    };
    const std::uint8_t archiveExtras[] = {0, fuzz::kKeepGoing | fuzz::kCheck, fuzz::kExport | fuzz::kKeepGoing};
    for (const auto& [name, image] : archives) {
      for (std::uint8_t extra : archiveExtras) {
        Image input = fuzz::composeFuzzInput(fuzz::kDumpFiles | fuzz::kPrefixDirectory, fuzz::kRawSizeBits, image,
                                             extra);
        if (!writeSeed(directory / (std::string("archive-") + name + "-" + std::to_string(extra)), input)) {
          return false;
        }
        ++written;
      }
    }
  }
  std::printf("make_seed_corpus: %d seeds in %s\n", written, directory.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus DIR\n");
    return 2;
  }
  try {
    return writeCorpus(argv[1]) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_seed_corpus: %s\n", error.what());
    return 1;
  }
}
