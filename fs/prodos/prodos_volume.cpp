#include "fs/prodos/prodos_volume.h"

#include <algorithm>

#include "fs/health_report.h"
#include "fs/prodos/detection.h"
#include "fs/prodos/file_reader.h"
#include "fs/prodos/file_types.h"
#include "fs/prodos/fork_walk.h"
#include "fs/prodos/format.h"
#include "fs/prodos/image_blocks.h"
#include "fs/prodos/usage.h"

namespace brackwater {
namespace {

namespace pf = prodos::format;

// The fault as the face carries it; nothing for what only the health
// check looks at (counts, parent links, dates, the bitmap).
std::optional<Fault> faceFault(const prodos::Fault& found, std::uint32_t totalBlocks) {
  Fault fault{FaultKind::BlockUnreadable};
  fault.block = found.block;
  fault.value = found.value;
  fault.needed = totalBlocks;
  switch (found.kind) {
    case prodos::FaultKind::DirectoryLinkOffVolume: fault.kind = FaultKind::DirectoryLinkOffVolume; break;
    case prodos::FaultKind::DirectoryLoop: fault.kind = FaultKind::DirectoryLoops; break;
    case prodos::FaultKind::NotADirectory: fault.kind = FaultKind::NotADirectory; break;
    case prodos::FaultKind::HeaderEntryLayoutWrong:
      fault.kind = FaultKind::DirectoryLayoutWrong;
      fault.needed = found.other;
      break;
    case prodos::FaultKind::DirectoryTooDeep: fault.kind = FaultKind::DirectoryTooDeep; break;
    case prodos::FaultKind::KeyPointerZero: fault.kind = FaultKind::KeyBlockZero; break;
    case prodos::FaultKind::PointerOffVolume: fault.kind = FaultKind::BlockOffTheVolume; break;
    case prodos::FaultKind::BlockUnreadable: fault.kind = FaultKind::BlockUnreadable; break;
    case prodos::FaultKind::UnknownStorageType: fault.kind = FaultKind::UnknownStorageType; break;
    case prodos::FaultKind::StorageTypeWrong: fault.kind = FaultKind::ForksUnreadable; break;
    default: return std::nullopt;
  }
  return fault;
}

bool stopsDirectory(prodos::FaultKind kind) {
  switch (kind) {
    case prodos::FaultKind::DirectoryLinkOffVolume:
    case prodos::FaultKind::DirectoryLoop:
    case prodos::FaultKind::NotADirectory:
    case prodos::FaultKind::HeaderEntryLayoutWrong:
    case prodos::FaultKind::DirectoryTooDeep:
      return true;
    default:
      return false;
  }
}

DateStamp stampOf(const prodos::DateTime& stamp) {
  DateStamp date;
  if (!stamp.present || !stamp.possible) return date;
  date.present = true;
  date.year = stamp.year;
  date.month = stamp.month;
  date.day = stamp.day;
  date.hour = stamp.hour;
  date.minute = stamp.minute;
  return date;
}

// A name as a host file or folder name: the characters a host path cannot
// hold in a name become '_'. A damaged entry may hold any name: one that
// would name the folder itself or its parent, or none, is no folder's.
void appendHostName(PathText& into, std::string_view name, bool folder) {
  if (folder && (name.empty() || name == "." || name == "..")) {
    into << (name == ".." ? "__" : "_");
    return;
  }
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    into << ((byte < 0x20 || c == '/' || c == '\\' || c == ':' || byte == 0x7F) ? '_' : c);
  }
}

FileKind kindOf(std::uint8_t fileType) {
  FileKind kind;
  switch (fileType) {
    case pf::kTextFileType:
      kind.text = true;
      kind.exact = FileKind::Exact::Text;
      break;
    case pf::kApplesoftFileType: kind.exact = FileKind::Exact::Applesoft; break;
    case pf::kIntegerBasicFileType: kind.exact = FileKind::Exact::IntegerBasic; break;
    case pf::kBinaryFileType: kind.exact = FileKind::Exact::Binary; break;
    default: break;
  }
  return kind;
}

// The highest block position an index names, and each index block on the way.
struct ExtentWalk {
  VolumeEvents& events;
  bool steps;
  std::uint32_t end = 0;
  int indexBlocks = 0;
  bool index(std::uint32_t block, prodos::IndexKind kind) {
    ++indexBlocks;
    if (steps) {
      VolumeStep step{VolumeStep::Kind::IndexBlock};
      step.first = static_cast<int>(block);
      step.second = kind == prodos::IndexKind::MasterIndex ? 1 : 0;
      events.step(step);
    }
    return true;
  }
  void data(std::uint32_t position, std::uint32_t) { end = std::max(end, position + 1); }
};

}  // namespace

// ---- The file reader.

void ProdosFileReader::aim(const prodos::Tree& tree, std::size_t entry, bool resource, std::uint32_t length) {
  tree_ = &tree;
  entry_ = entry;
  resource_ = resource;
  length_ = length;
  state_ = State::Aimed;
  bytes_.clear();
}

int ProdosFileReader::chunkCount() const {
  return static_cast<int>((std::uint64_t{length_} + kBlockSize - 1) / kBlockSize);
}

bool ProdosFileReader::load() {
  if (state_ == State::Aimed) {
    prodos::ForkBytes fork = prodos::readEntryFork(
        source_, *tree_, entry_, resource_ ? prodos::ForkChoice::Resource : prodos::ForkChoice::Data, true);
    if (!fork.ok) {
      state_ = State::Failed;
      if (std::optional<Fault> fault = faceFault(fork.fault, tree_->volume.totalBlocks)) events_.fault(*fault);
      return false;
    }
    bytes_ = std::move(fork.bytes);
    bytes_.resize(std::size_t{static_cast<std::uint32_t>(chunkCount())} * kBlockSize, 0);
    state_ = State::Loaded;
  }
  return state_ == State::Loaded;
}

const std::uint8_t* ProdosFileReader::chunk(int piece) {
  static const std::uint8_t kZeros[kBlockSize] = {};
  if (!load()) return nullptr;
  std::size_t at = static_cast<std::size_t>(piece) * kBlockSize;
  if (piece < 0 || at >= bytes_.size()) return kZeros;
  return bytes_.data() + at;
}

// ---- An entry of the tree.

class ProdosVolume::Entry final : public VolumeEntry {
 public:
  Entry(ProdosVolume& volume, std::size_t index) : volume_(volume), index_(index) {}
  State state() const override { return State::Live; }
  FileEntry describe() const override;
  FactsOutcome open(FileEntry& entry) override;
  DeletedFileRecovery recover(FileEntry&) override { return {}; }
  FactsOutcome openResourceFork(FileEntry& entry) override;

 private:
  const prodos::Entry& facts() const { return volume_.tree_.entries[index_]; }
  // The fork's extent by its index: false after a fault was reported.
  bool measure(const prodos::Fork& fork, std::uint32_t& allocated, int& indexBlocks);
  ProdosVolume& volume_;
  std::size_t index_;
};

FileEntry ProdosVolume::Entry::describe() const {
  const prodos::Entry& entry = facts();
  FileEntry file;
  file.form = CatalogForm::Prodos;
  file.shownName = FileName(entry.name);
  PathText host;
  appendHostName(host, entry.name, false);
  file.hostName = FileName(host.view());
  std::size_t stored = std::min(entry.name.size(), kFileNameLength);
  std::copy_n(entry.name.begin(), stored, file.storedName.begin());
  file.storedNameLength = static_cast<std::uint8_t>(stored);
  const prodos::Tree& tree = volume_.tree_;
  for (const std::string& name : tree.pathOf(index_)) {
    if (!file.path.empty()) file.path << '/';
    file.path << name;
  }
  std::vector<std::string> folders = tree.pathOf(index_);
  folders.pop_back();
  for (const std::string& folder : folders) {
    appendHostName(file.hostFolders, folder, true);
    file.hostFolders << '/';
  }
  file.nativeType = entry.fileType;
  file.typeLetters = prodos::fileTypeLetters(entry.fileType);
  file.kind = kindOf(entry.fileType);
  file.fileType = entry.fileType;
  file.auxType = entry.auxType;
  file.locked = entry.locked();
  file.sectorCount = entry.blocksUsed;
  file.directory = entry.isDirectory();
  file.emptyIsAFile = !file.directory;
  file.storageType = entry.storageType;
  file.access = entry.access;
  file.blocksUsed = entry.blocksUsed;
  file.eof = entry.eof;
  file.hasResourceFork = entry.isExtended() && entry.forksKnown;
  if (entry.isExtended() && entry.forksKnown) {
    file.eof = entry.dataFork.eof;
    file.resourceEof = entry.resourceFork.eof;
  }
  file.created = stampOf(entry.created);
  file.modified = stampOf(entry.modified);
  file.header = {entry.auxType, static_cast<std::uint16_t>(file.eof)};
  file.hasHeader = file.kind.exact == FileKind::Exact::Binary && file.eof <= 0xFFFF;
  return file;
}

bool ProdosVolume::Entry::measure(const prodos::Fork& fork, std::uint32_t& allocated, int& indexBlocks) {
  ExtentWalk walk{volume_.events_, volume_.events_.wantsSteps()};
  std::vector<prodos::Fault> faults;
  prodos::walkFork(*volume_.source_, volume_.tree_.volume.totalBlocks, fork,
                   prodos::kAllPositions, walk, faults, facts().name);
  for (const prodos::Fault& found : faults) {
    // Master index pointers past the 128 a tree uses are the health check's to judge.
    if (found.kind == prodos::FaultKind::StorageTypeWrong && fork.storageType == pf::kTree) continue;
    if (std::optional<Fault> fault = faceFault(found, volume_.tree_.volume.totalBlocks)) {
      volume_.events_.fault(*fault);
      return false;
    }
  }
  allocated = std::max<std::uint32_t>(walk.end * static_cast<std::uint32_t>(kBlockSize), fork.eof);
  indexBlocks = walk.indexBlocks;
  return true;
}

FactsOutcome ProdosVolume::Entry::open(FileEntry& entry) {
  const prodos::Entry& found = facts();
  entry.opened = true;
  if (found.isDirectory()) {
    entry.holdsNoData = true;
    return FactsOutcome::Empty;
  }
  const std::uint32_t total = volume_.tree_.volume.totalBlocks;
  Fault fault{FaultKind::BlockUnreadable};
  fault.block = found.entryBlock;
  fault.needed = total;
  if (found.storageType < pf::kSeedling || (found.storageType > pf::kTree && !found.isExtended())) {
    fault.kind = FaultKind::UnknownStorageType;
    fault.value = found.storageType;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  if (found.keyPointer == 0) {
    fault.kind = FaultKind::KeyBlockZero;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  if (found.keyPointer >= total) {
    fault.kind = FaultKind::BlockOffTheVolume;
    fault.value = found.keyPointer;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  if (found.isExtended() && !found.forksKnown) {
    fault.kind = FaultKind::ForksUnreadable;
    fault.block = found.keyPointer;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  const prodos::Fork& fork = found.isExtended() ? found.dataFork : prodos::Fork{found.storageType, found.keyPointer,
                                                                                 found.blocksUsed, found.eof};
  std::uint32_t allocated = 0;
  int indexBlocks = 0;
  if (fork.storageType != 0 && !measure(fork, allocated, indexBlocks)) return FactsOutcome::Failed;
  entry.indexSectors = indexBlocks;
  entry.dataLength = static_cast<std::int32_t>(fork.eof);
  entry.spannedLength = static_cast<std::int32_t>(allocated);
  entry.holdsNoData = fork.eof == 0 && allocated == 0;
  volume_.reader_.aim(volume_.tree_, index_, false, allocated);
  return FactsOutcome::Ready;
}

FactsOutcome ProdosVolume::Entry::openResourceFork(FileEntry& entry) {
  const prodos::Entry& found = facts();
  if (!found.isExtended() || !found.forksKnown || found.resourceFork.eof == 0) return FactsOutcome::Empty;
  std::uint32_t allocated = 0;
  int indexBlocks = 0;
  if (!measure(found.resourceFork, allocated, indexBlocks)) return FactsOutcome::Failed;
  entry.kind = FileKind{};
  entry.hasHeader = false;
  entry.isResourceFork = true;
  entry.opened = true;
  entry.dataLength = static_cast<std::int32_t>(found.resourceFork.eof);
  entry.spannedLength = static_cast<std::int32_t>(allocated);
  entry.indexSectors = indexBlocks;
  volume_.reader_.aim(volume_.tree_, index_, true, allocated);
  return FactsOutcome::Ready;
}

// ---- The volume.

ProdosVolume::ProdosVolume(std::unique_ptr<prodos::BlockSource> source, prodos::Tree tree, Geometry geometry,
                           VolumeEvents& events)
    : source_(std::move(source)), tree_(std::move(tree)), geometry_(geometry), events_(events),
      reader_(*source_, events) {
  children_.resize(tree_.entries.size() + 1);
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    std::size_t slot = static_cast<std::size_t>(tree_.entries[index].parent + 1);
    if (slot < children_.size()) children_[slot].push_back(index);
  }
  freeBlocks_ = prodos::countFreeBlocks(*source_, tree_.volume);
  for (const prodos::Fault& found : tree_.faults) {
    if (stopsDirectory(found.kind)) directoriesWhole_ = false;
  }
}

void ProdosVolume::reportDirectoryFaults() {
  for (const prodos::Fault& found : tree_.faults) {
    bool directoryBlock = found.kind == prodos::FaultKind::BlockUnreadable &&
                          std::none_of(tree_.entries.begin(), tree_.entries.end(), [&](const prodos::Entry& entry) {
                            return entry.isExtended() && entry.keyPointer == found.block;
                          });
    if (!stopsDirectory(found.kind) && !directoryBlock) continue;
    if (directoryBlock) directoriesWhole_ = false;
    if (std::optional<Fault> fault = faceFault(found, tree_.volume.totalBlocks)) events_.fault(*fault);
  }
}

std::string ProdosVolume::catalogPath(std::int32_t owner) const {
  std::string path(1, '/');
  path.append(tree_.volume.name);
  if (owner >= 0) path.append(1, '/').append(tree_.joinedPathOf(static_cast<std::size_t>(owner)));
  return path;
}

void ProdosVolume::showDirectoryBlocks(std::int32_t owner) {
  if (!events_.wantsSteps()) return;
  for (const prodos::DirectoryChain& chain : tree_.directories) {
    if (chain.entry != owner) continue;
    for (std::uint16_t block : chain.blocks) {
      VolumeStep step{VolumeStep::Kind::DirectoryBlock};
      step.first = block;
      events_.step(step);
    }
  }
}

bool ProdosVolume::visit(std::size_t index, VolumeEntryStep step) {
  Entry entry(*this, index);
  return step(entry);
}

bool ProdosVolume::walkDirectory(std::int32_t owner, VolumeEntryStep step) {
  std::string path = catalogPath(owner);
  DirectoryListing listing{path, freeBlocks_, tree_.volume.totalBlocks};
  events_.directoryStarted(listing);
  showDirectoryBlocks(owner);
  const std::vector<std::size_t>& entries = children_[static_cast<std::size_t>(owner + 1)];
  for (std::size_t index : entries) {
    if (!visit(index, step)) return false;
  }
  events_.directoryEnded(listing);
  for (std::size_t index : entries) {
    if (tree_.entries[index].isDirectory() && !walkDirectory(static_cast<std::int32_t>(index), step)) return false;
  }
  return true;
}

bool ProdosVolume::walk(VolumeEntryStep step) {
  reportDirectoryFaults();
  bool walked = true;
  if (order_ == WalkOrder::DirectoryByDirectory) {
    walked = walkDirectory(-1, step);
  } else {
    showDirectoryBlocks(-1);
    for (std::size_t index = 0; index < tree_.entries.size() && walked; ++index) {
      if (tree_.entries[index].isDirectory()) showDirectoryBlocks(static_cast<std::int32_t>(index));
      walked = visit(index, step);
    }
  }
  return walked && directoriesWhole_;
}

HealthReport ProdosVolume::checkHealth() { return HealthReport{}; }

// ---- Opening.

namespace {

VolumeSummary summaryOf(const ProdosVolume& volume) {
  VolumeSummary summary;
  summary.fileSystem = volume.fileSystemName();
  summary.geometry = volume.geometry();
  summary.volumeName = volume.tree().volume.name;
  summary.totalBlocks = volume.tree().volume.totalBlocks;
  summary.freeBlocks = volume.freeBlocks();
  return summary;
}

std::unique_ptr<ProdosVolume> openOn(std::unique_ptr<prodos::BlockSource> source, Geometry geometry,
                                     VolumeEvents& events) {
  if (!prodos::holdsVolumeDirectory(*source)) return nullptr;
  std::optional<prodos::Tree> tree = prodos::readTree(*source);
  if (!tree) return nullptr;
  auto volume = std::make_unique<ProdosVolume>(std::move(source), std::move(*tree), geometry, events);
  events.volumeRead(summaryOf(*volume));
  return volume;
}

}  // namespace

std::unique_ptr<ProdosVolume> openProdosVolume(const DiskImage& image, VolumeEvents& events) {
  return openOn(std::make_unique<prodos::DiskImageBlocks>(image), image.geometry(), events);
}

std::unique_ptr<ProdosVolume> openProdosVolume(const BlockImage& image, VolumeEvents& events) {
  return openOn(std::make_unique<prodos::BlockImageBlocks>(image), Geometry{}, events);
}

bool holdsProdosVolume(const DiskImage& image) {
  if (image.blockCount() == 0) return false;
  // Only the key block is read: no room for the others is made.
  class KeyBlock final : public prodos::BlockSource {
   public:
    explicit KeyBlock(const DiskImage& image) : image_(image) {}
    std::uint32_t blockCount() const override { return image_.blockCount(); }
    prodos::BlockLookup block(std::uint32_t number) const override {
      if (number != pf::kVolumeDirectoryKeyBlock) return {nullptr, prodos::BlockStatus::OffTheVolume};
      bool read = image_.readBlock(number, bytes_).access == SectorAccess::Found;
      return {read ? bytes_ : nullptr, read ? prodos::BlockStatus::Read : prodos::BlockStatus::Unreadable};
    }

   private:
    const DiskImage& image_;
    mutable std::uint8_t bytes_[kBlockSize];
  };
  return prodos::holdsVolumeDirectory(KeyBlock(image));
}

bool holdsProdosVolume(const BlockImage& image) {
  return prodos::holdsVolumeDirectory(prodos::BlockImageBlocks(image));
}

}  // namespace brackwater
