/*
 * Presents an Apple Pascal volume through the program's volume interface. A disk image or a block
 * image is wrapped as pascal::Blocks; opening checks the volume entry in block 2, reads blocks 2
 * to 5 and builds a PascalVolume, which counts the free blocks once. walk hands the caller an
 * Entry for each file whose name length holds, and that Entry's open aims the volume's one shared
 * reader at the file's run, so chunks read afterwards come from the entry opened last. checkHealth
 * works from the same directory, reporting entries that do not hold together and blocks claimed by
 * more than one owner.
 */
#include "fs/pascal/pascal_volume.h"

#include <algorithm>
#include <array>

#include "fs/health_report.h"
#include "fs/host_names.h"

namespace brackwater {
namespace {

class DiskBlocks final : public pascal::Blocks {
 public:
  explicit DiskBlocks(const DiskImage& image) : image_(image) {}
  std::uint32_t count() const override { return image_.blockCount(); }
  // Numbers past the image's block count are refused before the disk is asked.
  bool read(std::uint32_t number, std::uint8_t* into) const override {
    return number < count() && image_.readBlock(number, into).access == SectorAccess::Found;
  }

 private:
  const DiskImage& image_;
};

class ImageBlocks final : public pascal::Blocks {
 public:
  explicit ImageBlocks(const BlockImage& image) : image_(image) {}
  std::uint32_t count() const override { return image_.blockCount(); }
  bool read(std::uint32_t number, std::uint8_t* into) const override {
    BlockImage::Lookup lookup = image_.block(number);
    // Only a found block is copied; any other lookup result is reported as unreadable.
    if (lookup.access != SectorAccess::Found) return false;
    std::copy_n(lookup.bytes, kBlockSize, into);
    return true;
  }

 private:
  const BlockImage& image_;
};

struct KindNames {
  std::string_view letters;
  std::string_view name;
};
// Sixteen entries, so every value of a 4-bit kind has a name; kinds 9 to 15 show as their hex
// number.
constexpr std::array<KindNames, 16> kKinds = {{
    {"NONE", "untyped"}, {"BAD", "bad"},  {"CODE", "code"}, {"TEXT", "text"}, {"INFO", "info"}, {"DATA", "data"},
    {"GRAF", "graf"},    {"FOTO", "foto"}, {"SVOL", "svol"}, {"$09", "kind 9"}, {"$0A", "kind 10"},
    {"$0B", "kind 11"},  {"$0C", "kind 12"}, {"$0D", "kind 13"}, {"$0E", "kind 14"}, {"$0F", "kind 15"},
}};

// The type ProDOS gives Pascal's files: code $02, text $03, data $05.
std::uint8_t prodosTypeOf(std::uint8_t kind) {
  switch (kind) {
    case pascal::kCode: return 0x02;
    case pascal::kText: return 0x03;
    case pascal::kData: return 0x05;
    // Every other kind, untyped and bad included, gives type 0x00.
    default: return 0x00;
  }
}

bool nameLengthSound(const pascal::FileRecord& file) {
  // A name of 1 to 15 bytes marks an entry as holding a file; entries failing this are left out of
  // the free count, the walk and the named-file count.
  return file.nameLength >= 1 && file.nameLength <= pascal::kFileNameLength;
}

std::string shownName(const std::string& stored) {
  std::string shown = stored;
  for (char& c : shown) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII show as '?', while the host name built in describe uses '_'
    // for what a host name cannot hold.
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return shown;
}

// The directory's four blocks in one piece; false when one cannot be read.
bool readDirectoryBytes(const pascal::Blocks& blocks, std::array<std::uint8_t, pascal::kDirectoryBytes>& into) {
  for (std::uint32_t i = 0; i < pascal::kDirectoryBlocks; ++i) {
    if (!blocks.read(pascal::kDirectoryBlock + i, into.data() + i * kBlockSize)) return false;
  }
  return true;
}

bool holdsOn(const pascal::Blocks& blocks) {
  // A volume must have blocks past the directory.
  if (blocks.count() <= pascal::kFirstFileBlock) return false;
  std::uint8_t first[kBlockSize];
  // Only block 2 is read: entry 0 lies in its first 26 bytes.
  return blocks.read(pascal::kDirectoryBlock, first) && pascal::holdsVolumeEntry({first, kBlockSize}, blocks.count());
}

// What each block holds: a file of the directory (by its place there), the
// boot blocks or the directory; -1 for nobody.
constexpr int kBoot = -2;
// Both markers are negative, so they never clash with a file's index into the directory's files.
constexpr int kDirectory = -3;

}  // namespace

// The mask keeps any byte inside the 16-entry table.
std::string_view pascalKindLetters(std::uint8_t kind) { return kKinds[kind & 0x0F].letters; }
std::string_view pascalKindName(std::uint8_t kind) { return kKinds[kind & 0x0F].name; }

const std::uint8_t* PascalFileReader::chunk(int piece) {
  static const std::uint8_t kZeros[kBlockSize] = {};
  // Pieces outside the aimed run read as one shared block of zeros.
  if (piece < 0 || piece >= chunkCount()) return kZeros;
  const std::uint32_t number = first_ + static_cast<std::uint32_t>(piece);
  // block_ is reused by every call, so a pointer returned earlier shows whichever block was read
  // last.
  if (!blocks_.read(number, block_)) {
    Fault fault{FaultKind::BlockUnreadable};
    fault.block = number;
    events_.fault(fault);
    // An unreadable block is reported with its number and gives null.
    return nullptr;
  }
  return block_;
}

// ---- A file of the directory.

class PascalVolume::Entry final : public VolumeEntry {
 public:
  Entry(PascalVolume& volume, const pascal::FileRecord& file) : volume_(volume), file_(file) {}
  State state() const override { return State::Live; }
  FileEntry describe() const override;
  FactsOutcome open(FileEntry& entry) override;
  DeletedFileRecovery recover(FileEntry&) override { return {}; }

 private:
  PascalVolume& volume_;
  // A reference into the volume's directory, so an Entry is valid only while its PascalVolume
  // lives.
  const pascal::FileRecord& file_;
};

FileEntry PascalVolume::Entry::describe() const {
  FileEntry file;
  file.form = CatalogForm::Prodos;
  const std::string shown = shownName(file_.name);
  file.shownName = FileName(shown);
  PathText host;
  appendHostName(host, file_.name, false);
  file.hostName = FileName(host.view());
  std::size_t stored = std::min(file_.name.size(), kFileNameLength);
  std::copy_n(file_.name.begin(), stored, file.storedName.begin());
  file.storedNameLength = static_cast<std::uint8_t>(stored);
  file.path << shown;
  const std::uint8_t kind = file_.kind();
  file.nativeType = kind;
  file.nativeKind = pascalKindName(kind);
  file.typeLetters = pascalKindLetters(kind);
  file.fileType = prodosTypeOf(kind);
  if (kind == pascal::kText) {
    file.kind.text = true;
    file.kind.exact = FileKind::Exact::Text;
    file.pagedText = true;
  }
  file.emptyIsAFile = true;
  // Pascal keeps no protection: every file may be read, written, renamed
  // and destroyed, as ProDOS's access byte $C3 says.
  file.access = 0xC3;
  // next is a 16-bit word, so the block count always fits the 16-bit field.
  file.blocksUsed = static_cast<std::uint16_t>(file_.blocks());
  file.sectorCount = file.blocksUsed;
  file.eof = file_.eof();
  pascal::Date date = pascal::decodeDate(file_.date);
  if (date.present) {
    file.modified.present = true;
    file.modified.year = static_cast<std::uint16_t>(date.year);
    file.modified.month = static_cast<std::uint8_t>(date.month);
    file.modified.day = static_cast<std::uint8_t>(date.day);
  }
  return file;
}

FactsOutcome PascalVolume::Entry::open(FileEntry& entry) {
  entry.opened = true;
  // The fault holds first and next up front, so either failure below reports the run as stored.
  Fault fault{FaultKind::FileRunWrong};
  fault.block = file_.first;
  fault.value = file_.next;
  if (!file_.runSound()) {
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  const std::uint32_t usable = volume_.usableBlocks();
  // Example: a 280-block volume on an image holding 280 blocks, with a file from block 270 to 290,
  // fails here with 280 as the bound needed.
  if (file_.next > usable) {
    fault.kind = FaultKind::FilePastVolume;
    fault.needed = usable;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  const std::uint32_t eof = file_.eof();
  const std::uint32_t spanned = file_.blocks() * kBlockSize;
  entry.dataLength = static_cast<std::int32_t>(eof);
  entry.spannedLength = static_cast<std::int32_t>(spanned);
  entry.holdsNoData = eof == 0 && !volume_.allocatedWanted_;
  // Example: first 10, next 13, 100 bytes in the last block give eof 1124 and spanned 1536; the
  // reader is aimed at 1536 bytes when allocated blocks are wanted, else 1124, and both cover 3
  // blocks.
  volume_.reader_.aim(file_.first, volume_.allocatedWanted_ ? spanned : eof);
  return FactsOutcome::Ready;
}

// ---- The volume.

PascalVolume::PascalVolume(std::unique_ptr<pascal::Blocks> blocks, pascal::Directory directory, Geometry geometry,
                           VolumeEvents& events)
    : blocks_(std::move(blocks)), directory_(std::move(directory)), geometry_(geometry), events_(events),
      reader_(*blocks_, events) {
  // Free: the volume's blocks after the directory that no file's run covers.
  const std::uint32_t total = directory_.totalBlocks;
  // reader_ takes *blocks_ in the initializer list, which relies on blocks_ being declared before
  // reader_. Blocks are marked only below the stored total, so runs past it add nothing, and
  // overlapping runs mark a block once.
  std::vector<bool> used(total, false);
  for (const pascal::FileRecord& file : directory_.files) {
    if (!nameLengthSound(file) || !file.runSound()) continue;
    for (std::uint32_t block = file.first; block < file.next && block < total; ++block) used[block] = true;
  }
  // Example: a total of 280 with one file over blocks 6 to 15 leaves 274 - 10 = 264 free.
  for (std::uint32_t block = pascal::kFirstFileBlock; block < total; ++block) freeBlocks_ += used[block] ? 0 : 1;
}

// Files can lie only where both the directory's total and the image reach.
std::uint32_t PascalVolume::usableBlocks() const { return std::min<std::uint32_t>(directory_.totalBlocks, blocks_->count()); }

bool PascalVolume::walk(VolumeEntryStep step) {
  // A shorter image is noted but the walk goes on; the result is then false even when every entry
  // was stepped.
  const bool cutShort = blocks_->count() < directory_.totalBlocks;
  if (cutShort) {
    Fault fault{FaultKind::VolumeCutShort, Severity::Note};
    fault.value = blocks_->count();
    fault.needed = directory_.totalBlocks;
    events_.fault(fault);
  }
  std::string path(1, '/');
  path.append(shownName(directory_.volumeName));
  DirectoryListing listing{path, freeBlocks_, directory_.totalBlocks};
  if (events_.wantsSteps()) {
    for (std::uint32_t i = 0; i < pascal::kDirectoryBlocks; ++i) {
      VolumeStep shown{VolumeStep::Kind::DirectoryBlock};
      shown.first = static_cast<int>(pascal::kDirectoryBlock + i);
      events_.step(shown);
    }
  }
  events_.directoryStarted(listing);
  for (const pascal::FileRecord& file : directory_.files) {
    // An entry with no name, or one longer than a name can be, holds no file.
    if (!nameLengthSound(file)) continue;
    Entry entry(*this, file);
    // A step returning false ends the walk at once, without directoryEnded.
    if (!step(entry)) return false;
  }
  events_.directoryEnded(listing);
  return !cutShort;
}

HealthReport PascalVolume::checkHealth() {
  HealthReport report;
  report.blockVolume = true;
  report.totalBlocks = directory_.totalBlocks;
  report.freeBlocks = freeBlocks_;
  // The returned reference must be used at once: a later push_back can move the findings and leave
  // it dangling.
  auto finding = [&](FindingKind kind, const pascal::FileRecord* file) -> HealthFinding& {
    HealthFinding added{.kind = kind};
    if (file != nullptr) {
      added.owners.push_back({BlockOwner::Kind::Entry, shownName(file->name)});
      added.block = file->first;
      added.blockCount = file->blocks();
    } else {
      added.owners.push_back({BlockOwner::Kind::VolumeDirectory, {}});
      added.block = pascal::kDirectoryBlock;
      // Findings with no file point at block 2, the directory's first.
      added.blockCount = 1;
    }
    report.findings.push_back(std::move(added));
    return report.findings.back();
  };
  const std::uint32_t usable = usableBlocks();
  // Who claims each block, in directory order; the boot blocks and the
  // directory first.
  std::vector<std::vector<int>> claims(std::max<std::uint32_t>(usable, pascal::kFirstFileBlock));
  for (std::uint32_t block = 0; block < pascal::kFirstFileBlock; ++block) {
    claims[block].push_back(block < pascal::kDirectoryBlock ? kBoot : kDirectory);
  }
  std::uint32_t named = 0;
  for (std::size_t index = 0; index < directory_.files.size(); ++index) {
    const pascal::FileRecord& file = directory_.files[index];
    if (!nameLengthSound(file)) {
      HealthFinding& found = finding(FindingKind::EntryNameWrong, nullptr);
      found.found = file.nameLength;
      // expected carries the entry's slot here, not a count.
      found.expected = static_cast<std::uint32_t>(file.slot);
      continue;
    }
    ++named;
    if (!file.runSound()) {
      HealthFinding& found = finding(FindingKind::FileRunWrong, &file);
      // A wrong run is reported as one block and claims none, so it never enters the overlap
      // check.
      found.blockCount = 1;
      found.found = file.next;
      continue;
    }
    // A run past the volume is reported, yet still claims the part of it below usable.
    if (file.next > usable) {
      HealthFinding& found = finding(FindingKind::FilePastVolume, &file);
      found.found = file.next;
      found.expected = usable;
    }
    // Neither 0 nor more than 512 can be the bytes used in a last block.
    if (file.lastBytes == 0 || file.lastBytes > kBlockSize) {
      HealthFinding& found = finding(FindingKind::LastBlockBytesWrong, &file);
      found.found = file.lastBytes;
    }
    for (std::uint32_t block = file.first; block < file.next && block < usable; ++block) {
      claims[block].push_back(static_cast<int>(index));
    }
  }
  // Only entries with a sound name count against the stored file count.
  if (named != directory_.fileCount) {
    HealthFinding& found = finding(FindingKind::FileCountWrong, nullptr);
    found.found = directory_.fileCount;
    found.expected = named;
  }
  auto owner = [&](int claim) -> BlockOwner {
    if (claim == kBoot) return {BlockOwner::Kind::Boot, {}};
    if (claim == kDirectory) return {BlockOwner::Kind::VolumeDirectory, {}};
    return {BlockOwner::Kind::Entry, shownName(directory_.files[static_cast<std::size_t>(claim)].name)};
  };
  for (std::uint32_t block = 0; block < claims.size(); ++block) {
    if (claims[block].size() < 2) continue;
    std::vector<BlockOwner> owners;
    for (int claim : claims[block]) owners.push_back(owner(claim));
    // Overlap findings come last and in block order, so comparing with the last finding is enough
    // to merge a run: two files sharing blocks 20 to 22 give one finding at block 20 with count 3.
    if (!report.findings.empty()) {
      HealthFinding& last = report.findings.back();
      if (last.kind == FindingKind::BlocksClaimedTwice && last.block + last.blockCount == block &&
          last.owners == owners) {
        ++last.blockCount;
        continue;
      }
    }
    HealthFinding found{.kind = FindingKind::BlocksClaimedTwice};
    found.block = block;
    found.blockCount = 1;
    found.claimants = static_cast<int>(owners.size());
    found.owners = std::move(owners);
    report.findings.push_back(std::move(found));
  }
  return report;
}

// ---- Opening.

namespace {

std::unique_ptr<PascalVolume> openOn(std::unique_ptr<pascal::Blocks> blocks, Geometry geometry,
                                     VolumeEvents& events) {
  // A failed check and an unreadable directory block both give null without reporting anything.
  if (!holdsOn(*blocks)) return nullptr;
  std::array<std::uint8_t, pascal::kDirectoryBytes> bytes{};
  if (!readDirectoryBytes(*blocks, bytes)) return nullptr;
  pascal::Directory directory = pascal::readDirectory(bytes);
  auto volume = std::make_unique<PascalVolume>(std::move(blocks), std::move(directory), geometry, events);
  VolumeSummary summary;
  summary.fileSystem = volume->fileSystemName();
  summary.geometry = geometry;
  summary.volumeName = volume->directory().volumeName;
  summary.totalBlocks = volume->directory().totalBlocks;
  summary.freeBlocks = volume->freeBlocks();
  // volumeRead is told only once the volume is built, with the free count its constructor worked
  // out.
  events.volumeRead(summary);
  return volume;
}

}  // namespace

std::unique_ptr<PascalVolume> openPascalVolume(const DiskImage& image, VolumeEvents& events) {
  return openOn(std::make_unique<DiskBlocks>(image), image.geometry(), events);
}

std::unique_ptr<PascalVolume> openPascalVolume(const BlockImage& image, VolumeEvents& events) {
  // A block image carries no disk geometry, so an empty Geometry is passed.
  return openOn(std::make_unique<ImageBlocks>(image), Geometry{}, events);
}

// Each check builds a temporary adapter over the image just for the test.
bool holdsPascalVolume(const DiskImage& image) { return holdsOn(DiskBlocks(image)); }
bool holdsPascalVolume(const BlockImage& image) { return holdsOn(ImageBlocks(image)); }

}  // namespace brackwater
