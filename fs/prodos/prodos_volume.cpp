/*
 * Presents a ProDOS volume through the program's generic volume interface. openOn checks for a
 * volume directory and reads the tree. The constructor then indexes each directory's entries and
 * folder paths by slot, where slot 0 is the volume directory and slot i+1 belongs to entry i.
 * Walks hand each slot to a short-lived Entry or DeletedSlot, which describes it, measures its
 * forks and aims the shared ProdosFileReader, which reads the fork bytes only on the first chunk.
 * faceFault turns prodos faults into faces' faults during walks, and HealthFindings turns them
 * into health findings. The usage map is built once on demand and serves both deleted-entry
 * placement and the health check.
 */
#include "fs/prodos/prodos_volume.h"

#include <algorithm>

#include "fs/health_report.h"
#include "fs/prodos/detection.h"
#include "fs/prodos/file_reader.h"
#include "fs/file_types.h"
#include "fs/host_names.h"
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
  // The kind starts as BlockUnreadable and each mapped case sets it. `needed` is the volume size
  // except for a layout fault, which carries the expected value from `other`.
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
    // Unmapped kinds yield nothing, so the callers report no fault for them.
    default: return std::nullopt;
  }
  return fault;
}

// These kinds stop a directory from being read whole. Any of them in the tree clears
// directoriesWhole_, and the walk then reports failure.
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
  // A stamp that is missing or impossible stays empty, with present false.
  if (!stamp.present || !stamp.possible) return date;
  date.present = true;
  date.year = stamp.year;
  date.month = stamp.month;
  date.day = stamp.day;
  date.hour = stamp.hour;
  date.minute = stamp.minute;
  return date;
}

// The highest block position an index names, and each index block on the way.
struct ExtentWalk {
  // Reports the index-block steps to the volume's events.
  VolumeEvents& events;
  bool steps;
  std::uint32_t end = 0;
  int indexBlocks = 0;
  // Counts every index block and always answers true, so the walk reads and follows all of them.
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
  // `end` ends up one past the highest data position named: data at position 4 gives 5. Holes
  // below it do not lower it.
  void data(std::uint32_t position, std::uint32_t) { end = std::max(end, position + 1); }
};

}  // namespace

// ---- The file reader.

void ProdosFileReader::aim(const prodos::Tree& tree, std::size_t entry, bool resource, std::uint32_t length,
                           bool allocated) {
  // Records what to read but reads nothing. The bytes are cleared so the next load reads afresh.
  tree_ = &tree;
  entry_ = entry;
  resource_ = resource;
  allocated_ = allocated;
  length_ = length;
  state_ = State::Aimed;
  bytes_.clear();
}

void ProdosFileReader::hold(std::vector<std::uint8_t> bytes) {
  // Bytes given directly need no tree: state goes straight to Loaded, so load never reads.
  tree_ = nullptr;
  length_ = static_cast<std::uint32_t>(bytes.size());
  bytes_ = std::move(bytes);
  // The bytes are padded to whole chunks, e.g. 600 bytes become two chunks of 1024 bytes, so every
  // chunk is a full 512-byte block.
  bytes_.resize(std::size_t{static_cast<std::uint32_t>(chunkCount())} * kBlockSize, 0);
  state_ = State::Loaded;
}

int ProdosFileReader::chunkCount() const {
  // The sum is taken in 64 bits so that rounding a length near 2^32 up to blocks cannot wrap.
  return static_cast<int>((std::uint64_t{length_} + kBlockSize - 1) / kBlockSize);
}

// Reads at most once. A failure leaves state Failed, so later calls return false without reading
// again or reporting the fault twice.
bool ProdosFileReader::load() {
  if (state_ == State::Aimed) {
    prodos::ForkBytes fork = prodos::readEntryFork(
        source_, *tree_, entry_, resource_ ? prodos::ForkChoice::Resource : prodos::ForkChoice::Data, allocated_);
    if (!fork.ok) {
      state_ = State::Failed;
      // The fault is reported only if the face carries its kind.
      if (std::optional<Fault> fault = faceFault(fork.fault, tree_->volume.totalBlocks)) events_.fault(*fault);
      return false;
    }
    bytes_ = std::move(fork.bytes);
    // An allocated read can end mid-block at end of file, so it is padded to whole chunks like
    // held bytes.
    bytes_.resize(std::size_t{static_cast<std::uint32_t>(chunkCount())} * kBlockSize, 0);
    state_ = State::Loaded;
  }
  return state_ == State::Loaded;
}

const std::uint8_t* ProdosFileReader::chunk(int piece) {
  static const std::uint8_t kZeros[kBlockSize] = {};
  if (!load()) return nullptr;
  std::size_t at = static_cast<std::size_t>(piece) * kBlockSize;
  // A piece outside the bytes, negative or past the end, reads as the static zero block rather
  // than failing.
  if (piece < 0 || at >= bytes_.size()) return kZeros;
  return bytes_.data() + at;
}

// ---- An entry of the tree.

class ProdosVolume::Entry final : public VolumeEntry {
 public:
  // Holds only the volume and an index into its tree, so a wrapper costs nothing to make for each
  // visit.
  Entry(ProdosVolume& volume, std::size_t index) : volume_(volume), index_(index) {}
  State state() const override { return State::Live; }
  FileEntry describe() const override;
  FactsOutcome open(FileEntry& entry) override;
  // A live entry has nothing to recover, so it returns an empty result.
  DeletedFileRecovery recover(FileEntry&) override { return {}; }
  FactsOutcome openResourceFork(FileEntry& entry) override;

 private:
  const prodos::Entry& facts() const { return volume_.tree_.entries[index_]; }
  // The fork's extent by its index: false after a fault was reported.
  bool measure(const prodos::Fork& fork, std::uint32_t& allocated, int& indexBlocks);
  ProdosVolume& volume_;
  std::size_t index_;
};

namespace {

// What live and deleted entries tell alike: the name, where it stands in the
// tree, its type, size and dates.
struct EntryFacts {
  // Every field is a reference or a copy of the entry's facts; fileEntryOf copies them out, so the
  // struct must not outlive the entry.
  const ProdosVolume::Folder& folder;  // the directory holding it
  const std::string& name;
  std::uint8_t fileType;
  std::uint16_t auxType;
  std::uint16_t blocksUsed;
  std::uint32_t eof;
  const prodos::DateTime& created;
  const prodos::DateTime& modified;
};

FileEntry fileEntryOf(const EntryFacts& facts) {
  FileEntry file;
  file.form = CatalogForm::Prodos;
  file.shownName = FileName(facts.name);
  // A name the host accepts is used as it is; any other name is converted by appendHostName.
  if (hostSafe(facts.name)) {
    file.hostName = file.shownName;
  } else {
    PathText host;
    appendHostName(host, facts.name, false);
    file.hostName = FileName(host.view());
  }
  // The stored name is clipped to kFileNameLength bytes.
  std::size_t stored = std::min(facts.name.size(), kFileNameLength);
  std::copy_n(facts.name.begin(), stored, file.storedName.begin());
  file.storedNameLength = static_cast<std::uint8_t>(stored);
  // The folder path already ends in "/", so "A/" and "B" give "A/B".
  file.path << facts.folder.path << facts.name;
  file.hostFolders << facts.folder.hostPath;
  file.nativeType = facts.fileType;
  file.typeLetters = prodos::fileTypeLetters(facts.fileType);
  file.kind = prodos::kindOfFileType(facts.fileType);
  file.fileType = facts.fileType;
  file.auxType = facts.auxType;
  // For ProDOS both counts are the entry's blocks used.
  file.sectorCount = facts.blocksUsed;
  file.blocksUsed = facts.blocksUsed;
  file.eof = facts.eof;
  file.created = stampOf(facts.created);
  file.modified = stampOf(facts.modified);
  return file;
}

}  // namespace

FileEntry ProdosVolume::Entry::describe() const {
  const prodos::Entry& entry = facts();
  FileEntry file = fileEntryOf({volume_.folderOf(entry.parent), entry.name, entry.fileType, entry.auxType,
                                entry.blocksUsed, entry.eof, entry.created, entry.modified});
  file.locked = entry.locked();
  file.directory = entry.isDirectory();
  file.emptyIsAFile = !file.directory;
  file.storageType = entry.storageType;
  file.access = entry.access;
  file.hasResourceFork = entry.isExtended() && entry.forksKnown;
  // An extended file's entry eof is replaced by its data fork's, and its resource fork's length is
  // kept apart.
  if (entry.isExtended() && entry.forksKnown) {
    file.eof = entry.dataFork.eof;
    file.resourceEof = entry.resourceFork.eof;
  }
  // The header is the aux type and the low 16 bits of the eof. It counts only for binary files of
  // at most 0xFFFF bytes, where the cast loses nothing.
  file.header = {entry.auxType, static_cast<std::uint16_t>(file.eof)};
  file.hasHeader = file.kind.exact == FileKind::Exact::Binary && file.eof <= 0xFFFF;
  return file;
}

bool ProdosVolume::Entry::measure(const prodos::Fork& fork, std::uint32_t& allocated, int& indexBlocks) {
  // Steps are produced only when the events want them.
  ExtentWalk walk{volume_.events_, volume_.events_.wantsSteps()};
  std::vector<prodos::Fault> faults;
  // Without KEEPTAIL only the blocks below end of file matter: the walk
  // stops there, and a file's length is its end of file.
  const bool allocatedWanted = volume_.allocatedWanted_;
  // With the tail wanted, every position is walked; otherwise only those below end of file.
  prodos::walkFork(*volume_.source_, volume_.tree_.volume.totalBlocks, fork,
                   allocatedWanted ? prodos::kAllPositions : prodos::positionsFor(fork.eof), walk, faults,
                   facts().name);
  // The first fault the face carries is reported and ends the measure; any others are dropped.
  for (const prodos::Fault& found : faults) {
    // Master index pointers past the 128 a tree uses are the health check's to judge.
    if (found.kind == prodos::FaultKind::StorageTypeWrong && fork.storageType == pf::kTree) continue;
    if (std::optional<Fault> fault = faceFault(found, volume_.tree_.volume.totalBlocks)) {
      volume_.events_.fault(*fault);
      return false;
    }
  }
  // With the tail wanted the length is the larger of the last named block's end and the eof. For
  // example, 5 blocks (2560 bytes) against an eof of 600 gives 2560.
  allocated = allocatedWanted ? std::max<std::uint32_t>(walk.end * static_cast<std::uint32_t>(kBlockSize), fork.eof)
                              : fork.eof;
  indexBlocks = walk.indexBlocks;
  return true;
}

FactsOutcome ProdosVolume::Entry::open(FileEntry& entry) {
  const prodos::Entry& found = facts();
  entry.opened = true;
  // A directory opens with no data and no fork walk.
  if (found.isDirectory()) {
    entry.holdsNoData = true;
    return FactsOutcome::Empty;
  }
  const std::uint32_t total = volume_.tree_.volume.totalBlocks;
  Fault fault{FaultKind::BlockUnreadable};
  fault.block = found.entryBlock;
  fault.needed = total;
  // A storage type of 0, or above a tree that is not extended, cannot be read as a file.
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
  // The key pointer is checked against the volume before any block is read.
  if (found.keyPointer >= total) {
    fault.kind = FaultKind::BlockOffTheVolume;
    fault.value = found.keyPointer;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  // An extended file whose key block could not be read has no known forks to open.
  if (found.isExtended() && !found.forksKnown) {
    fault.kind = FaultKind::ForksUnreadable;
    fault.block = found.keyPointer;
    volume_.events_.fault(fault);
    return FactsOutcome::Failed;
  }
  // An extended file opens its data fork from the key block; every other file makes a fork from
  // its own entry fields.
  const prodos::Fork& fork = found.isExtended() ? found.dataFork : prodos::Fork{found.storageType, found.keyPointer,
                                                                                 found.blocksUsed, found.eof};
  std::uint32_t allocated = 0;
  int indexBlocks = 0;
  // An extended file's data fork with storage type 0 is not walked, so its allocated length stays
  // 0.
  if (fork.storageType != 0 && !measure(fork, allocated, indexBlocks)) return FactsOutcome::Failed;
  entry.indexSectors = indexBlocks;
  entry.dataLength = static_cast<std::int32_t>(fork.eof);
  entry.spannedLength = static_cast<std::int32_t>(allocated);
  entry.holdsNoData = fork.eof == 0 && allocated == 0;
  // The reader is aimed at the data fork with the measured length as its length.
  volume_.reader_.aim(volume_.tree_, index_, false, allocated, volume_.allocatedWanted_);
  return FactsOutcome::Ready;
}

FactsOutcome ProdosVolume::Entry::openResourceFork(FileEntry& entry) {
  const prodos::Entry& found = facts();
  // No resource fork, forks unknown, or an empty resource fork all open as Empty without any walk.
  if (!found.isExtended() || !found.forksKnown || found.resourceFork.eof == 0) return FactsOutcome::Empty;
  std::uint32_t allocated = 0;
  int indexBlocks = 0;
  if (!measure(found.resourceFork, allocated, indexBlocks)) return FactsOutcome::Failed;
  // A resource fork gets no file kind and no header of its own.
  entry.kind = FileKind{};
  entry.hasHeader = false;
  entry.isResourceFork = true;
  entry.opened = true;
  entry.dataLength = static_cast<std::int32_t>(found.resourceFork.eof);
  entry.spannedLength = static_cast<std::int32_t>(allocated);
  entry.indexSectors = indexBlocks;
  volume_.reader_.aim(volume_.tree_, index_, true, allocated, volume_.allocatedWanted_);
  return FactsOutcome::Ready;
}

// ---- A deleted entry, as far as its directory still holds it.

class ProdosVolume::DeletedSlot final : public VolumeEntry {
 public:
  // Keeps a reference into deleted_, which must not change while the slot is in use.
  DeletedSlot(ProdosVolume& volume, const prodos::DeletedEntry& entry) : volume_(volume), entry_(entry) {}
  State state() const override { return State::Deleted; }
  FileEntry describe() const override;
  // A deleted entry cannot be opened, only recovered.
  FactsOutcome open(FileEntry&) override { return FactsOutcome::Failed; }
  DeletedFileRecovery recover(FileEntry& entry) override;

 private:
  ProdosVolume& volume_;
  const prodos::DeletedEntry& entry_;
};

FileEntry ProdosVolume::DeletedSlot::describe() const {
  const prodos::DeletedEntry& entry = entry_;
  FileEntry file = fileEntryOf({volume_.folderOf(entry.parent), entry.name, entry.fileType, entry.auxType,
                                entry.blocksUsed, entry.eof, entry.created, entry.modified});
  file.directory = entry.fileType == pf::kDirectoryFileType;
  file.emptyIsAFile = !file.directory;
  file.storageType = entry.storageType;
  return file;
}

DeletedFileRecovery ProdosVolume::DeletedSlot::recover(FileEntry& facts) {
  using Unrecovered = DeletedFileRecovery::Unrecovered;
  facts = describe();
  DeletedFileRecovery recovery;
  recovery.blocks = true;
  if (facts.directory) {
    recovery.unrecovered = Unrecovered::Directory;
    return recovery;
  }
  // Only seedlings and saplings are recovered; any other storage type is reported as a large file.
  if (entry_.storageType != pf::kSeedling && entry_.storageType != pf::kSapling) {
    recovery.unrecovered = Unrecovered::LargeFile;
    return recovery;
  }
  prodos::ForkBytes bytes;
  // Recovery runs only for entries found recoverable. Otherwise the default bytes are not ok and
  // the result is BlocksTaken.
  if (entry_.recoverable) bytes = prodos::recoverDeleted(*volume_.source_, volume_.tree_, entry_);
  if (!bytes.ok) {
    recovery.unrecovered = Unrecovered::BlocksTaken;
    return recovery;
  }
  const int indexBlocks = entry_.storageType == pf::kSapling ? 1 : 0;
  recovery.listsReadable = true;
  recovery.listSectors = indexBlocks;
  // A sapling has one index block, so a blocks-used count of 3 gives 2 data blocks.
  recovery.dataSectors = entry_.blocksUsed - indexBlocks;
  recovery.outcome = entry_.eof == 0 ? FactsOutcome::Empty : FactsOutcome::Ready;
  facts.opened = true;
  facts.indexSectors = indexBlocks;
  facts.dataLength = static_cast<std::int32_t>(entry_.eof);
  facts.spannedLength = static_cast<std::int32_t>(entry_.eof);
  facts.holdsNoData = entry_.eof == 0;
  facts.header = {entry_.auxType, static_cast<std::uint16_t>(entry_.eof)};
  facts.hasHeader = facts.kind.exact == FileKind::Exact::Binary && entry_.eof <= 0xFFFF;
  // The reader holds the recovered bytes, so later chunks are served without reading the volume.
  volume_.reader_.hold(std::move(bytes.bytes));
  return recovery;
}

// ---- The volume.

ProdosVolume::ProdosVolume(std::unique_ptr<prodos::BlockSource> source, prodos::Tree tree, Geometry geometry,
                           VolumeEvents& events)
    : source_(std::move(source)), tree_(std::move(tree)), geometry_(geometry), events_(events),
      reader_(*source_, events) {
  // Slot 0 holds the volume directory's entries (parent −1), and slot i+1 holds entry i's.
  children_.resize(tree_.entries.size() + 1);
  // Each directory's path, as the entries in it begin theirs; parents come
  // before their entries, so each is made from its parent's.
  folders_.resize(tree_.entries.size() + 1);
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    const prodos::Entry& entry = tree_.entries[index];
    if (!entry.isDirectory()) continue;
    const Folder& parent = folderOf(entry.parent);
    Folder& folder = folders_[index + 1];
    folder.path.reserve(parent.path.size() + entry.name.size() + 1);
    // Paths end in "/", so a parent "A/" and a name "B" give "A/B/".
    folder.path.append(parent.path).append(entry.name).append(1, '/');
    PathText host;
    appendHostName(host, entry.name, true);
    folder.hostPath.reserve(parent.hostPath.size() + host.size() + 1);
    folder.hostPath.append(parent.hostPath).append(host.view()).append(1, '/');
  }
  // Each directory's entries, counted first so that each list is made once.
  std::vector<std::uint32_t> counts(children_.size(), 0);
  for (const prodos::Entry& entry : tree_.entries) {
    // A parent of −1 maps to slot 0; a parent out of range puts the entry in no list.
    std::size_t slot = static_cast<std::size_t>(entry.parent + 1);
    if (slot < counts.size()) ++counts[slot];
  }
  for (std::size_t slot = 0; slot < counts.size(); ++slot) {
    if (counts[slot] != 0) children_[slot].reserve(counts[slot]);
  }
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    std::size_t slot = static_cast<std::size_t>(tree_.entries[index].parent + 1);
    if (slot < children_.size()) children_[slot].push_back(Slot{false, index});
  }
  // Free blocks are counted once, here, and reused by every listing.
  freeBlocks_ = prodos::countFreeBlocks(*source_, tree_.volume);
  for (const prodos::Fault& found : tree_.faults) {
    if (stopsDirectory(found.kind)) directoriesWhole_ = false;
  }
}

void ProdosVolume::reportDirectoryFaults() {
  for (const prodos::Fault& found : tree_.faults) {
    // An unreadable block that is no extended file's key block is taken as a directory block. It
    // is reported, and it marks the directories as not whole.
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
  // The volume root (owner −1) gives "/V"; an entry gives "/V/" followed by its joined path.
  std::string path(1, '/');
  path.append(tree_.volume.name);
  if (owner >= 0) path.append(1, '/').append(tree_.joinedPathOf(static_cast<std::size_t>(owner)));
  return path;
}

void ProdosVolume::showDirectoryBlocks(std::int32_t owner) {
  if (!events_.wantsSteps()) return;
  for (const prodos::DirectoryChain& chain : tree_.directories) {
    // Every chain owned by `owner` is shown, one step per block.
    if (chain.entry != owner) continue;
    for (std::uint16_t block : chain.blocks) {
      VolumeStep step{VolumeStep::Kind::DirectoryBlock};
      step.first = block;
      events_.step(step);
    }
  }
}

bool ProdosVolume::visit(Slot slot, VolumeEntryStep step) {
  if (slot.deleted) {
    DeletedSlot entry(*this, deleted_[slot.index]);
    return step(entry);
  }
  Entry entry(*this, slot.index);
  return step(entry);
}

const prodos::Usage& ProdosVolume::usage() {
  // The usage map is computed on the first call and cached for later ones.
  if (!usage_) usage_ = prodos::checkUsage(*source_, tree_);
  return *usage_;
}

// Deleted entries go among the live ones of their directory, in the order
// the directory's blocks and slots hold them.
void ProdosVolume::placeDeletedEntries() {
  // Runs at most once, so deleted entries are never added to the lists twice.
  if (deletedPlaced_) return;
  deletedPlaced_ = true;
  deleted_ = prodos::findDeleted(*source_, tree_, usage());
  std::vector<std::uint32_t> rank(tree_.volume.totalBlocks, 0);
  for (const prodos::DirectoryChain& chain : tree_.directories) {
    for (std::size_t at = 0; at < chain.blocks.size(); ++at) rank[chain.blocks[at]] = static_cast<std::uint32_t>(at);
  }
  auto place = [&](std::uint16_t block, std::uint8_t number) {
    // The rank is the block's place in its directory chain, shifted past the 8-bit entry number.
    // For example, rank 2 and slot 5 give 517, which orders entries by chain block, then by slot.
    return (std::uint64_t{rank[block]} << 8) | number;
  };
  for (std::size_t index = 0; index < deleted_.size(); ++index) {
    std::size_t slot = static_cast<std::size_t>(deleted_[index].parent + 1);
    if (slot < children_.size()) children_[slot].push_back(Slot{true, index});
  }
  for (std::vector<Slot>& entries : children_) {
    // Live and deleted entries share one key, and a stable sort keeps the order of entries whose
    // keys tie.
    std::stable_sort(entries.begin(), entries.end(), [&](const Slot& a, const Slot& b) {
      auto key = [&](const Slot& s) {
        return s.deleted ? place(deleted_[s.index].entryBlock, deleted_[s.index].entryNumber)
                         : place(tree_.entries[s.index].entryBlock, tree_.entries[s.index].entryNumber);
      };
      return key(a) < key(b);
    });
  }
}

// Lists a directory whole, between its start and end events, and only then descends into its
// subdirectories. A step that returns false stops the whole walk.
bool ProdosVolume::walkDirectory(std::int32_t owner, VolumeEntryStep step) {
  std::string path = catalogPath(owner);
  DirectoryListing listing{path, freeBlocks_, tree_.volume.totalBlocks};
  showDirectoryBlocks(owner);
  events_.directoryStarted(listing);
  const std::vector<Slot>& entries = children_[static_cast<std::size_t>(owner + 1)];
  for (Slot slot : entries) {
    if (!visit(slot, step)) return false;
  }
  events_.directoryEnded(listing);
  for (Slot slot : entries) {
    if (!slot.deleted && tree_.entries[slot.index].isDirectory() &&
        !walkDirectory(static_cast<std::int32_t>(slot.index), step)) {
      return false;
    }
  }
  return true;
}

// Goes down into each subdirectory right after its own entry, showing that directory's blocks just
// before.
bool ProdosVolume::walkDepthFirst(std::int32_t owner, VolumeEntryStep step) {
  for (Slot slot : children_[static_cast<std::size_t>(owner + 1)]) {
    const bool directory = !slot.deleted && tree_.entries[slot.index].isDirectory();
    if (directory) showDirectoryBlocks(static_cast<std::int32_t>(slot.index));
    if (!visit(slot, step)) return false;
    if (directory && !walkDepthFirst(static_cast<std::int32_t>(slot.index), step)) return false;
  }
  return true;
}

bool ProdosVolume::walk(VolumeEntryStep step) {
  // An image cut short is read as far as it goes, and the run says so and fails.
  const bool cutShort = source_->blockCount() < tree_.volume.totalBlocks;
  if (cutShort) {
    Fault fault{FaultKind::VolumeCutShort, Severity::Note};
    fault.value = source_->blockCount();
    fault.needed = tree_.volume.totalBlocks;
    events_.fault(fault);
  }
  // Directory faults are reported before any entry, and deleted entries are placed before the
  // listing starts.
  reportDirectoryFaults();
  if (deletedWanted_) placeDeletedEntries();
  bool walked = true;
  if (order_ == WalkOrder::DirectoryByDirectory) {
    walked = walkDirectory(-1, step);
  } else {
    showDirectoryBlocks(-1);
    walked = walkDepthFirst(-1, step);
  }
  // Success needs a walk that no step stopped, every directory read whole and an image that is not
  // short.
  return walked && directoriesWhole_ && !cutShort;
}

namespace {

// Turns the faults of the tree and of the usage map into findings.
class HealthFindings {
 public:
  // Appends findings to the report it is given; it must be given tree faults before usage faults.
  HealthFindings(const prodos::Tree& tree, const prodos::Usage& usage, HealthReport& report)
      : tree_(tree), usage_(usage), report_(report) {}

  void addTreeFault(const prodos::Fault& fault);
  void addUsageFault(const prodos::Fault& fault);

 private:
  using PF = prodos::FaultKind;
  BlockOwner directory(const std::string& path) const {
    // An empty path stands for the volume directory.
    return path.empty() ? BlockOwner{BlockOwner::Kind::VolumeDirectory, {}} : BlockOwner{BlockOwner::Kind::Entry, path};
  }
  static BlockOwner entry(const std::string& path) { return BlockOwner{BlockOwner::Kind::Entry, path}; }
  // Names a block's owner from the usage claims. Boot, bitmap and volume-directory blocks get
  // their own kinds; any other claim without an entry belongs to the volume.
  BlockOwner holder(std::uint32_t block) const {
    const prodos::BlockClaim& claim = usage_.claims[block];
    switch (claim.use) {
      case prodos::BlockUse::Boot: return {BlockOwner::Kind::Boot, {}};
      case prodos::BlockUse::Bitmap: return {BlockOwner::Kind::Bitmap, {}};
      case prodos::BlockUse::VolumeDirectory: return {BlockOwner::Kind::VolumeDirectory, {}};
      default:
        if (claim.entry < 0) return {BlockOwner::Kind::Volume, {}};
        return entry(tree_.joinedPathOf(static_cast<std::size_t>(claim.entry)));
    }
  }
  // Makes a one-block finding with the fault's value as found and `other` as expected.
  void add(FindingKind kind, const prodos::Fault& fault, BlockOwner owner) {
    HealthFinding finding{.kind = kind};
    finding.block = fault.block;
    finding.blockCount = 1;
    finding.owners.push_back(std::move(owner));
    finding.found = fault.value;
    finding.expected = fault.other;
    report_.findings.push_back(std::move(finding));
  }
  // A run of blocks the bitmap marks free: one finding for each stretch of
  // it that one owner holds.
  void addUsedButFree(const prodos::Fault& fault);
  void addClaimedTwice(const prodos::Fault& fault);

  const prodos::Tree& tree_;
  const prodos::Usage& usage_;
  HealthReport& report_;
  std::vector<std::string> badForkTypes_;  // entries whose fork storage type the tree found wrong
};

void HealthFindings::addTreeFault(const prodos::Fault& fault) {
  switch (fault.kind) {
    case PF::DirectoryLinkOffVolume: add(FindingKind::DirectoryLinkOffVolume, fault, directory(fault.path)); return;
    case PF::DirectoryLoop: add(FindingKind::DirectoryLoops, fault, directory(fault.path)); return;
    case PF::PreviousLinkWrong: add(FindingKind::PreviousLinkWrong, fault, directory(fault.path)); return;
    case PF::NotADirectory: add(FindingKind::NotADirectory, fault, directory(fault.path)); return;
    case PF::HeaderEntryLayoutWrong: add(FindingKind::DirectoryLayoutWrong, fault, directory(fault.path)); return;
    case PF::DirectoryTooDeep: add(FindingKind::DirectoryTooDeep, fault, directory(fault.path)); return;
    case PF::FileCountWrong: add(FindingKind::FileCountWrong, fault, directory(fault.path)); return;
    case PF::ParentPointerWrong: add(FindingKind::ParentPointerWrong, fault, directory(fault.path)); return;
    case PF::ParentEntryNumberWrong: add(FindingKind::ParentEntryNumberWrong, fault, directory(fault.path)); return;
    case PF::ParentEntryLengthWrong: add(FindingKind::ParentEntryLengthWrong, fault, directory(fault.path)); return;
    case PF::HeaderPointerWrong: add(FindingKind::HeaderPointerWrong, fault, entry(fault.path)); return;
    case PF::KeyPointerZero: add(FindingKind::KeyBlockZero, fault, entry(fault.path)); return;
    case PF::PointerOffVolume: add(FindingKind::KeyBlockOffVolume, fault, entry(fault.path)); return;
    case PF::BlockUnreadable: add(FindingKind::BlockUnreadable, fault, directory(fault.path)); return;
    case PF::UnknownStorageType: add(FindingKind::UnknownStorageType, fault, entry(fault.path)); return;
    case PF::StorageTypeWrong:
      // The path is remembered so that the usage check's fault for the same fork does not make a
      // second finding.
      badForkTypes_.push_back(fault.path);
      add(FindingKind::ForkStorageTypeWrong, fault, entry(fault.path));
      return;
    // An impossible date harms no data: the listing shows it as no date.
    default: return;
  }
}

void HealthFindings::addUsageFault(const prodos::Fault& fault) {
  switch (fault.kind) {
    case PF::BitmapUnreadable: {
      HealthFinding finding{.kind = FindingKind::BitmapUnreadable};
      finding.block = fault.block;
      finding.blockCount = 1;
      finding.owners.push_back({BlockOwner::Kind::Bitmap, {}});
      report_.findings.push_back(std::move(finding));
      return;
    }
    case PF::KeyPointerZero: add(FindingKind::KeyBlockZero, fault, entry(fault.path)); return;
    case PF::PointerOffVolume:
      // A fork whose own key block is off the volume names it where it stands.
      add(fault.block == fault.value ? FindingKind::KeyBlockOffVolume : FindingKind::PointerOffVolume, fault,
          entry(fault.path));
      return;
    case PF::BlockUnreadable: add(FindingKind::BlockUnreadable, fault, entry(fault.path)); return;
    case PF::StorageTypeWrong:
      // A value of 128 or more is a master index slot past the usable ones, which the fork walk
      // reports by slot number.
      if (fault.value >= prodos::format::kUsableMasterPointers) {
        add(FindingKind::MasterIndexTooLong, fault, entry(fault.path));
      } else if (std::find(badForkTypes_.begin(), badForkTypes_.end(), fault.path) == badForkTypes_.end()) {
        add(FindingKind::ForkStorageTypeWrong, fault, entry(fault.path));
      }
      return;
    case PF::BlocksUsedWrong: add(FindingKind::BlocksUsedWrong, fault, entry(fault.path)); return;
    case PF::UsedButFree: addUsedButFree(fault); return;
    case PF::UnclaimedButUsed: {
      // Lost blocks are a run, start and count, with no owner.
      HealthFinding finding{.kind = FindingKind::BlocksLost};
      finding.block = fault.block;
      finding.blockCount = fault.value;
      report_.findings.push_back(std::move(finding));
      return;
    }
    case PF::ClaimedTwice: addClaimedTwice(fault); return;
    default: return;
  }
}

void HealthFindings::addUsedButFree(const prodos::Fault& fault) {
  // Splits the run wherever the owner changes: blocks 10 to 14, owned 10–11 by A and 12–14 by B,
  // give two findings.
  const std::uint32_t end = fault.block + fault.value;
  for (std::uint32_t block = fault.block; block < end;) {
    BlockOwner owner = holder(block);
    const std::uint32_t first = block;
    while (block < end && holder(block) == owner) ++block;
    HealthFinding finding{.kind = FindingKind::BlocksUsedButMarkedFree};
    finding.block = first;
    finding.blockCount = block - first;
    finding.owners.push_back(std::move(owner));
    report_.findings.push_back(std::move(finding));
  }
}

void HealthFindings::addClaimedTwice(const prodos::Fault& fault) {
  // The first owner is the usage map's holder; the others come from the fault, where an empty path
  // means the volume.
  std::vector<BlockOwner> owners{holder(fault.block)};
  for (const std::string& path : fault.others) {
    owners.push_back(path.empty() ? BlockOwner{BlockOwner::Kind::Volume, {}} : entry(path));
  }
  // Blocks in a row with the same claimants make one finding.
  if (!report_.findings.empty()) {
    HealthFinding& last = report_.findings.back();
    if (last.kind == FindingKind::BlocksClaimedTwice && last.block + last.blockCount == fault.block &&
        last.owners == owners && last.claimants == static_cast<int>(fault.value)) {
      ++last.blockCount;
      return;
    }
  }
  HealthFinding finding{.kind = FindingKind::BlocksClaimedTwice};
  finding.block = fault.block;
  finding.blockCount = 1;
  finding.owners = std::move(owners);
  finding.claimants = static_cast<int>(fault.value);
  report_.findings.push_back(std::move(finding));
}

}  // namespace

HealthReport ProdosVolume::checkHealth() {
  HealthReport report;
  report.blockVolume = true;
  report.totalBlocks = tree_.volume.totalBlocks;
  const prodos::Usage& found = usage();
  report.freeBlocks = found.bitmap.freeBlocks;
  HealthFindings findings(tree_, found, report);
  // Tree faults go first, so badForkTypes_ is filled before usage faults are checked against it.
  for (const prodos::Fault& fault : tree_.faults) findings.addTreeFault(fault);
  for (const prodos::Fault& fault : found.findings) findings.addUsageFault(fault);
  return report;
}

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
                                     VolumeEvents& events, bool mayBeCutShort) {
  // The quick directory check comes first; the full tree is read only if it passes. Either failure
  // yields no volume.
  if (!prodos::holdsVolumeDirectory(*source, mayBeCutShort)) return nullptr;
  std::optional<prodos::Tree> tree = prodos::readTree(*source, mayBeCutShort);
  if (!tree) return nullptr;
  auto volume = std::make_unique<ProdosVolume>(std::move(source), std::move(*tree), geometry, events);
  // The volume is announced only once it has been built.
  events.volumeRead(summaryOf(*volume));
  return volume;
}

}  // namespace

std::unique_ptr<ProdosVolume> openProdosVolume(const DiskImage& image, VolumeEvents& events) {
  // A disk of tracks is never treated as cut short.
  return openOn(std::make_unique<prodos::DiskImageBlocks>(image), image.geometry(), events, false);
}

std::unique_ptr<ProdosVolume> openProdosVolume(const BlockImage& image, VolumeEvents& events) {
  // A file of blocks may be cut short; a disk of tracks always holds them all.
  return openOn(std::make_unique<prodos::BlockImageBlocks>(image), Geometry{}, events, true);
}

bool holdsProdosVolume(const DiskImage& image) {
  // An image with no blocks is refused before any read.
  if (image.blockCount() == 0) return false;
  // Only the key block is read: no room for the others is made.
  class KeyBlock final : public prodos::BlockSource {
   public:
    explicit KeyBlock(const DiskImage& image) : image_(image) {}
    std::uint32_t blockCount() const override { return image_.blockCount(); }
    prodos::BlockLookup block(std::uint32_t number) const override {
      // Only the volume directory key block answers; every other block reads as off the volume,
      // and one buffer is reused for each read.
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
  // A block image may be cut short, so the check allows it.
  return prodos::holdsVolumeDirectory(prodos::BlockImageBlocks(image), true);
}

}  // namespace brackwater
