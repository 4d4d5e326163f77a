/*
 * Presents a CP/M directory found on track 3 of a 16-sector image as a volume of files, one per
 * user number and name, read in records. The constructor copies the directory, groups its entries
 * into files and counts free blocks. `walk` hands out one Entry per file: its `describe` builds
 * the catalog facts, and its `open` checks the blocks and aims the one shared CpmFileReader at
 * that file. The reader fills its buffer on the first call that needs the data. `checkHealth`
 * looks at each file's extents and then at blocks claimed more than once. Because the reader is
 * shared, it always holds the file that was opened last.
 */
#include "fs/cpm/cpm_volume.h"

#include <array>

#include <algorithm>
#include <string>

#include "fs/health_report.h"
#include "fs/host_names.h"

namespace brackwater {
namespace {

namespace f = cpm::format;

// Where each CP/M sector of the directory (the first eight of track 3) lies.
const Sector* directorySector(const DiskImage& image, int cpmSector) {
  return image.lookup({static_cast<std::uint8_t>(f::kFirstTrack), f::kDosSectorOf[static_cast<std::size_t>(cpmSector)]})
      .sector;
}

// Refuses any geometry other than 16 sectors per track. It also refuses a disk too short for every
// block, at four blocks to a track from kFirstTrack on. The directory's two blocks are gathered
// sector by sector through the skew table; one unreadable sector fails the whole read.
bool readDirectory(const DiskImage& image, std::span<std::uint8_t, f::kDirectorySize> into) {
  const Geometry geometry = image.geometry();
  if (geometry.sectorsPerTrack != 16 || geometry.tracks < f::kFirstTrack + static_cast<int>(f::kBlocks) / 4) {
    return false;
  }
  for (int sector = 0; sector < 2 * f::kSectorsPerBlock; ++sector) {
    const Sector* bytes = directorySector(image, sector);
    if (bytes == nullptr) return false;
    std::copy(bytes->begin(), bytes->end(), into.begin() + sector * static_cast<int>(kSectorSize));
  }
  return true;
}

// The attributes in the catalog's type column: read-write or read-only,
// S for a system (hidden) file, A for an archived one.
constexpr std::string_view kAttributeLetters[] = {"RW", "RO", "RWS", "ROS", "RWA", "ROA", "RWSA", "ROSA"};
constexpr std::string_view kAttributeWords[] = {
    "file", "read-only file", "system file", "read-only system file", "archived file", "archived read-only file",
    "archived system file", "archived read-only system file"};

// One bit per attribute indexes both tables above. For example, a read-only archived file gives 1
// | 4 = 5, which is "ROA" and "archived read-only file".
std::size_t attributeIndex(const cpm::File& file) {
  return (file.readOnly ? 1u : 0u) | (file.system ? 2u : 0u) | (file.archived ? 4u : 0u);
}

// User 0 stays at the top level; any other user gets its own folder, so user 3 gives "user3/".
std::string folderOf(const cpm::File& file) {
  return file.user == 0 ? std::string() : "user" + std::to_string(file.user) + "/";
}

// Plain ASCII up to the first Ctrl-Z: lines, tabs and form feeds, nothing
// else below the blank, bit 7 clear.
bool looksLikeText(const std::vector<std::uint8_t>& bytes) {
  // With no Ctrl-Z the whole buffer is checked. An empty buffer, or one whose first byte is
  // Ctrl-Z, is never text.
  auto end = std::find(bytes.begin(), bytes.end(), f::kCtrlZ);
  if (end == bytes.begin()) return false;
  return std::all_of(bytes.begin(), end, [](std::uint8_t c) {
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t' || c == '\f';
  });
}

}  // namespace

// ---- The file reader.

void CpmFileReader::aim(const cpm::File& file) {
  file_ = &file;
  // The length is counted in whole records, so a file is never a fraction of a record long.
  length_ = file.records() * f::kRecordSize;
  state_ = State::Aimed;
  bytes_.clear();
}

int CpmFileReader::chunkCount() const {
  return static_cast<int>((std::uint64_t{length_} + kBlockSize - 1) / kBlockSize);
}

bool CpmFileReader::load() {
  // Only an aimed reader does any work. State is set to Failed before the gathering starts, so a
  // fault leaves later calls returning false until aim is called again, and a finished load is not
  // repeated.
  if (state_ != State::Aimed) return state_ == State::Loaded;
  state_ = State::Failed;
  // The buffer starts as zeros, rounded up to whole chunks, so records with no block and the tail
  // past the last record read back as zeros.
  bytes_.assign(static_cast<std::size_t>(chunkCount()) * kBlockSize, 0);
  for (const cpm::Extent& extent : file_->extents) {
    if (!extent.read) continue;
    // Each extent is placed by its number rather than by its place in the list, so a missing
    // extent leaves a gap of zeros instead of moving later data forward.
    const std::size_t base = std::size_t{extent.number} * f::kRecordsPerExtent * f::kRecordSize;
    for (int record = 0; record < extent.recordsRead(); ++record) {
      const std::uint8_t block = extent.map[static_cast<std::size_t>(record / f::kRecordsPerBlock)];
      if (block == 0) continue;  // no block: records never written read as zeros
      if (block >= f::kBlocks) {
        Fault fault{FaultKind::BlockOffTheVolume};
        // The block reported is the directory block that holds the faulty entry, found by dividing
        // the entry's index by the number of entries in a block.
        fault.block = extent.entry / (f::kBlockSize / f::kEntrySize);
        fault.value = block;
        fault.needed = f::kBlocks;
        events_.fault(fault);
        return false;
      }
      const int within = record % f::kRecordsPerBlock;
      // There are four blocks to a track and two records to a DOS sector. For example, block 5,
      // record 3 of the block, is on track kFirstTrack + 1, in CP/M sector kSectorsPerBlock + 1,
      // in that sector's second half.
      const int cpmSector = f::kSectorsPerBlock * (block % 4) + within / 2;
      const SectorRef ref{static_cast<std::uint8_t>(f::kFirstTrack + block / 4),
                          f::kDosSectorOf[static_cast<std::size_t>(cpmSector)]};
      SectorLookup found = image_.lookup(ref);
      if (found.sector == nullptr) {
        Fault fault{FaultKind::SectorUnreadable};
        fault.sector = ref;
        fault.status = found.status;
        events_.fault(fault);
        return false;
      }
      const std::uint8_t* from = found.sector->data() + (within % 2) * f::kRecordSize;
      std::copy_n(from, f::kRecordSize, bytes_.begin() + static_cast<std::ptrdiff_t>(base + std::size_t(record) * f::kRecordSize));
    }
  }
  state_ = State::Loaded;
  return true;
}

const std::uint8_t* CpmFileReader::chunk(int piece) {
  // Pieces outside the buffer read as one shared block of zeros. Only a failed load gives null.
  static const std::uint8_t kZeros[kBlockSize] = {};
  if (!load()) return nullptr;
  std::size_t at = static_cast<std::size_t>(piece) * kBlockSize;
  if (piece < 0 || at >= bytes_.size()) return kZeros;
  return bytes_.data() + at;
}

// ---- A file.

class CpmVolume::Entry final : public VolumeEntry {
 public:
  Entry(CpmVolume& volume, std::size_t index) : volume_(volume), index_(index) {}
  State state() const override { return State::Live; }
  FileEntry describe() const override;
  FactsOutcome open(FileEntry& entry) override;
  DeletedFileRecovery recover(FileEntry&) override { return {}; }

 private:
  const cpm::File& file() const { return volume_.files_[index_]; }
  CpmVolume& volume_;
  std::size_t index_;
};

FileEntry CpmVolume::Entry::describe() const {
  const cpm::File& found = file();
  FileEntry entry;
  entry.form = CatalogForm::Prodos;
  // The shown name puts the user number in front: user 2's FOO shows as "2:FOO". The stored name
  // is cut to kFileNameLength.
  std::string shown = std::to_string(found.user) + ":" + found.name;
  entry.shownName = FileName(shown);
  PathText host;
  appendHostName(host, found.name, false);
  entry.hostName = FileName(host.view());
  std::size_t stored = std::min(found.name.size(), kFileNameLength);
  std::copy_n(found.name.begin(), stored, entry.storedName.begin());
  entry.storedNameLength = static_cast<std::uint8_t>(stored);
  const std::string folder = folderOf(found);
  entry.path << folder << found.name;
  entry.hostFolders << folder;
  const std::size_t attributes = attributeIndex(found);
  entry.nativeType = static_cast<std::uint8_t>(attributes);
  entry.typeLetters = kAttributeLetters[attributes];
  entry.nativeKind = kAttributeWords[attributes];
  entry.locked = found.readOnly;
  entry.access = found.readOnly ? 0x01 : 0xC3;
  entry.emptyIsAFile = true;
  // Used blocks are the nonzero slots of every extent's map, whether or not records reach them.
  // The same count serves as the sector count.
  std::uint16_t blocks = 0;
  for (const cpm::Extent& extent : found.extents) {
    blocks = static_cast<std::uint16_t>(blocks + std::count_if(extent.map.begin(), extent.map.end(),
                                                               [](std::uint8_t block) { return block != 0; }));
  }
  entry.blocksUsed = blocks;
  entry.sectorCount = blocks;
  entry.eof = found.records() * f::kRecordSize;
  return entry;
}

FactsOutcome CpmVolume::Entry::open(FileEntry& entry) {
  const cpm::File& found = file();
  entry.opened = true;
  // A block past the disk among those the records need: the file cannot be read.
  for (const cpm::Extent& extent : found.extents) {
    if (!extent.read) continue;
    const int needed = (extent.recordsRead() + f::kRecordsPerBlock - 1) / f::kRecordsPerBlock;
    for (int slot = 0; slot < needed; ++slot) {
      const std::uint8_t block = extent.map[static_cast<std::size_t>(slot)];
      if (block < f::kBlocks) continue;
      Fault fault{FaultKind::BlockOffTheVolume};
      fault.block = extent.entry / (f::kBlockSize / f::kEntrySize);
      fault.value = block;
      fault.needed = f::kBlocks;
      volume_.events_.fault(fault);
      return FactsOutcome::Failed;
    }
  }
  const std::int32_t length = static_cast<std::int32_t>(found.records() * f::kRecordSize);
  entry.dataLength = length;
  entry.spannedLength = length;
  entry.holdsNoData = length == 0;
  // Aiming replaces whatever file the shared reader held before.
  volume_.reader_.aim(found);
  // Whether it is text is seen in its bytes: CP/M keeps no type.
  if (volume_.dataWanted_ && length > 0) {
    // The data is gathered here only when a caller wants data and there is some; otherwise the
    // text check is skipped and the file is not marked as text.
    if (!volume_.reader_.load()) return FactsOutcome::Failed;
    if (looksLikeText(volume_.reader_.bytes())) {
      entry.kind.text = true;
      entry.kind.exact = FileKind::Exact::Text;
      entry.endsAtCtrlZ = true;
    }
  }
  return FactsOutcome::Ready;
}

// ---- The volume.

CpmVolume::CpmVolume(const DiskImage& image, std::span<const std::uint8_t> directory, VolumeEvents& events)
    : image_(image), events_(events), reader_(image, events) {
  // A directory shorter than directory_ leaves the rest of it zero; longer input is cut.
  std::copy_n(directory.begin(), std::min(directory.size(), directory_.size()), directory_.begin());
  files_ = cpm::readFiles(directory_);
  // The blocks anything claims, as claims() finds them, without its lists.
  std::array<bool, f::kBlocks> claimed{};
  // The directory's own blocks are claimed first, so block 0 counts as used even though file maps
  // use 0 for "no block".
  for (std::uint32_t block = 0; block < f::kDirectoryBlocks; ++block) claimed[block] = true;
  for (const cpm::File& file : files_) {
    for (const cpm::Extent& extent : file.extents) {
      for (std::uint8_t block : extent.map) {
        if (block < f::kBlocks) claimed[block] = claimed[block] || block != 0;
      }
    }
  }
  for (std::size_t at = 0; at < f::kDirectorySize; at += f::kEntrySize) {
    const std::uint8_t user = directory_[at + f::kUser];
    // Entries whose user is past kHighestUser but not past kHighestReservedUser also take blocks
    // from the free count. Other user values, such as the CP/M 3 label and date stamps, take none.
    if (user <= f::kHighestUser || user > f::kHighestReservedUser) continue;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(f::kMapSlots); ++slot) {
      const std::uint8_t block = directory_[at + f::kMap + slot];
      if (block != 0 && block < f::kBlocks) claimed[block] = true;
    }
  }
  // Free blocks are those that no directory block, file or reserved-user entry claims. Map values
  // at or past kBlocks are ignored.
  freeBlocks_ = static_cast<std::uint32_t>(std::count(claimed.begin(), claimed.end(), false));
}

std::vector<std::vector<int>> CpmVolume::claims() const {
  std::vector<std::vector<int>> owners(f::kBlocks);
  // A block gets one claimant for each map slot that names it, so one file naming a block twice
  // also counts as a double claim.
  for (std::uint32_t block = 0; block < f::kDirectoryBlocks; ++block) owners[block].push_back(-1);
  for (std::size_t index = 0; index < files_.size(); ++index) {
    for (const cpm::Extent& extent : files_[index].extents) {
      for (std::uint8_t block : extent.map) {
        if (block != 0 && block < f::kBlocks) owners[block].push_back(static_cast<int>(index));
      }
    }
  }
  // Entries of users 16-31 keep their blocks from files, as CP/M's
  // allocation counts them; the CP/M 3 label and date stamps hold none.
  for (std::size_t at = 0; at < f::kDirectorySize; at += f::kEntrySize) {
    const std::uint8_t user = directory_[at + f::kUser];
    if (user <= f::kHighestUser || user > f::kHighestReservedUser) continue;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(f::kMapSlots); ++slot) {
      const std::uint8_t block = directory_[at + f::kMap + slot];
      if (block != 0 && block < f::kBlocks) owners[block].push_back(-2);
    }
  }
  return owners;
}

bool CpmVolume::walk(VolumeEntryStep step) {
  // Only the directory-by-directory order wraps the files in a single "/" listing. If a step stops
  // the walk, no end of listing is sent.
  const bool listed = order_ == WalkOrder::DirectoryByDirectory;
  DirectoryListing listing{"/", freeBlocks_, f::kBlocks};
  if (listed) events_.directoryStarted(listing);
  for (std::size_t index = 0; index < files_.size(); ++index) {
    Entry entry(*this, index);
    if (!step(entry)) return false;
  }
  if (listed) events_.directoryEnded(listing);
  return true;
}

HealthReport CpmVolume::checkHealth() {
  HealthReport report;
  report.blockVolume = true;
  report.totalBlocks = f::kBlocks;
  report.freeBlocks = freeBlocks_;
  auto pathOf = [this](int index) {
    const cpm::File& file = files_[static_cast<std::size_t>(index)];
    return folderOf(file) + file.name;
  };
  auto ownerOf = [&](int index) {
    if (index == -1) return BlockOwner{BlockOwner::Kind::VolumeDirectory, {}};
    if (index == -2) return BlockOwner{BlockOwner::Kind::Volume, {}};
    return BlockOwner{BlockOwner::Kind::Entry, pathOf(index)};
  };
  for (std::size_t index = 0; index < files_.size(); ++index) {
    const cpm::File& file = files_[index];
    const BlockOwner owner = ownerOf(static_cast<int>(index));
    auto finding = [&](FindingKind kind, const cpm::Extent& extent) {
      HealthFinding found{.kind = kind};
      found.block = extent.entry / (f::kBlockSize / f::kEntrySize);
      found.blockCount = 1;
      found.extent = extent.number;
      found.owners.push_back(owner);
      return found;
    };
    // nextNumber is the extent number expected next. Extents that are skipped as past the disk or
    // repeated leave it unchanged.
    std::uint32_t nextNumber = 0;
    for (std::size_t at = 0; at < file.extents.size(); ++at) {
      const cpm::Extent& extent = file.extents[at];
      for (std::uint8_t block : extent.map) {
        if (block < f::kBlocks) continue;
        HealthFinding found = finding(FindingKind::ExtentBlockOffVolume, extent);
        found.found = block;
        found.expected = f::kBlocks;
        report.findings.push_back(std::move(found));
      }
      std::uint32_t room = 0;
      for (std::size_t slot = 0; slot < extent.map.size(); ++slot) {
        // The room is set by the last used slot, capped at one extent. For example, slots 0 and 2
        // in use give 3 * kRecordsPerBlock records.
        if (extent.map[slot] != 0) room = static_cast<std::uint32_t>(slot + 1) * f::kRecordsPerBlock;
      }
      room = std::min<std::uint32_t>(room, f::kRecordsPerExtent);
      if (extent.records > room) {
        HealthFinding found = finding(FindingKind::ExtentRecordsWrong, extent);
        found.found = extent.records;
        found.expected = room;
        report.findings.push_back(std::move(found));
      }
      if (extent.number >= f::kExtentsOnDisk) {
        report.findings.push_back(finding(FindingKind::ExtentPastDisk, extent));
        continue;
      }
      // Only a repeat of the extent just before is caught here, so extents are taken to arrive
      // sorted by number. The finding names the entries of both copies.
      if (at > 0 && file.extents[at - 1].number == extent.number) {
        HealthFinding found = finding(FindingKind::ExtentRepeated, extent);
        found.found = file.extents[at - 1].entry;
        found.expected = extent.entry;
        report.findings.push_back(std::move(found));
        continue;
      }
      // A gap reports where it starts and how many numbers it skips: after extent 0, extent 3
      // gives a gap at 1 of 2 extents.
      if (extent.number > nextNumber) {
        HealthFinding found = finding(FindingKind::ExtentMissing, extent);
        found.extent = nextNumber;
        found.found = extent.number - nextNumber;
        report.findings.push_back(std::move(found));
      }
      nextNumber = std::uint32_t{extent.number} + 1;
    }
  }
  // Blocks claimed more than once; runs of blocks with the same claimants
  // make one finding.
  const std::vector<std::vector<int>> owners = claims();
  for (std::uint32_t block = 0; block < f::kBlocks; ++block) {
    const std::vector<int>& claimants = owners[block];
    if (claimants.size() < 2) continue;
    std::vector<BlockOwner> named;
    // At most four claimants are named; the full count goes in `claimants`.
    for (std::size_t i = 0; i < claimants.size() && i < 4; ++i) named.push_back(ownerOf(claimants[i]));
    // A double claim joins the last finding when that finding is a double claim ending just before
    // this block and has the same named owners and count. Blocks 10 and 11, both claimed by A and
    // B, make one finding at 10 with blockCount 2.
    if (!report.findings.empty()) {
      HealthFinding& last = report.findings.back();
      if (last.kind == FindingKind::BlocksClaimedTwice && last.block + last.blockCount == block &&
          last.owners == named && last.claimants == static_cast<int>(claimants.size())) {
        ++last.blockCount;
        continue;
      }
    }
    HealthFinding finding{.kind = FindingKind::BlocksClaimedTwice};
    finding.block = block;
    finding.blockCount = 1;
    finding.owners = std::move(named);
    finding.claimants = static_cast<int>(claimants.size());
    report.findings.push_back(std::move(finding));
  }
  return report;
}

// ---- Opening.

std::unique_ptr<CpmVolume> openCpmVolume(const DiskImage& image, VolumeEvents& events) {
  std::array<std::uint8_t, f::kDirectorySize> directory{};
  // No volume is made, and nothing is reported, when the geometry is wrong, a directory sector
  // cannot be read or the bytes do not look like a directory.
  if (!readDirectory(image, directory) || !cpm::holdsDirectory(directory)) return nullptr;
  auto volume = std::make_unique<CpmVolume>(image, directory, events);
  VolumeSummary summary;
  summary.fileSystem = volume->fileSystemName();
  summary.geometry = image.geometry();
  summary.totalBlocks = f::kBlocks;
  summary.freeBlocks = volume->freeBlocks();
  events.volumeRead(summary);
  return volume;
}

bool holdsCpmVolume(const DiskImage& image) {
  std::array<std::uint8_t, f::kDirectorySize> directory{};
  return readDirectory(image, directory) && cpm::holdsDirectory(directory);
}

bool holdsCpmVolumeInProdosOrder(std::span<const std::uint8_t> dump) {
  constexpr std::size_t kTrackBytes = 16 * kSectorSize;
  // The dump must reach at least through the end of track kFirstTrack. Its directory sectors are
  // taken from the ProDOS-order places in the table rather than through the DOS skew.
  if (dump.size() < (f::kFirstTrack + 1) * kTrackBytes) return false;
  std::array<std::uint8_t, f::kDirectorySize> directory{};
  for (std::size_t sector = 0; sector < 2 * f::kSectorsPerBlock; ++sector) {
    const std::size_t at = f::kFirstTrack * kTrackBytes + f::kProdosPositionOf[sector] * kSectorSize;
    std::copy_n(dump.begin() + static_cast<std::ptrdiff_t>(at), kSectorSize, directory.begin() + static_cast<std::ptrdiff_t>(sector * kSectorSize));
  }
  return cpm::holdsDirectory(directory);
}

}  // namespace brackwater
