/*
 * Presents a list of archived files, already read, as a volume. walk reports a summary, hands a
 * Record made on its stack for each file to the caller's step, wraps each run of files in one
 * folder in a directory start and end, and reports archive-wide damage last. A Record describes a
 * file from its header fields. On open it checks the forks, expanding deferred ones when the files
 * supply an expander, and aims the volume's single shared reader at the chosen fork's bytes, so
 * only the fork opened last can be read.
 */
#include <algorithm>
#include <cstring>

#include "archive/archived_files.h"
#include "fs/file_types.h"
#include "fs/health_report.h"
#include "fs/host_names.h"
#include "host/bounded_text.h"

namespace brackwater {
namespace {

constexpr std::size_t kChunk = 512;

// A fork held in memory, read in 512-byte pieces like a ProDOS file's.
class MemoryForkReader final : public FileReader {
 public:
  // Keeps a pointer only: the fork's vector must outlive the reads, and null leaves the reader
  // with no pieces.
  void aim(const std::vector<std::uint8_t>* bytes) { bytes_ = bytes; }
  int chunkSize() const override { return static_cast<int>(kChunk); }
  int chunkCount() const override {
    // Rounds up: a 1,025-byte fork is 3 pieces.
    return bytes_ == nullptr ? 0 : static_cast<int>((bytes_->size() + kChunk - 1) / kChunk);
  }
  bool isHole(int) const override { return false; }
  bool hasHoles() const override { return false; }
  // A piece out of range comes back as zeros rather than failing. Full pieces point straight into
  // the fork; only the partial last one is copied into last_, which the next call may overwrite.
  const std::uint8_t* chunk(int piece) override {
    if (bytes_ == nullptr || piece < 0 || piece >= chunkCount()) {
      last_.fill(0);
      return last_.data();
    }
    const std::size_t start = static_cast<std::size_t>(piece) * kChunk;
    if (bytes_->size() - start >= kChunk) return bytes_->data() + start;
    // The last piece, padded with zeros.
    last_.fill(0);
    // For 1,025 bytes, piece 2 starts at 1,024: one byte is copied and 511 zeros follow.
    std::memcpy(last_.data(), bytes_->data() + start, bytes_->size() - start);
    return last_.data();
  }

 private:
  const std::vector<std::uint8_t>* bytes_ = nullptr;
  std::array<std::uint8_t, kChunk> last_{};
};

// A path part as a host folder or file name: never the folder itself, its
// parent or nothing, and no character a host name cannot hold.
void appendHostPart(PathText& into, std::string_view part) { appendHostName(into, part, true); }

// The longest start of UTF-8 `text` that fits `room` bytes without cutting
// a character.
std::string_view utf8Prefix(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  // Backs up over continuation bytes (10xxxxxx) at the cut: with a two-byte character at offsets 4
  // and 5 and room 5, byte 5 is at the cut, so end falls to 4 and the character is left out whole.
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The record's path from the archive's root, as far as a path holds.
PathText pathOf(const std::vector<std::string>& parts) {
  PathText path;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Each part after the first takes a slash. The loop stops once fewer than 2 bytes are left,
    // and a part that does not fit is cut at a character boundary, so the later parts may be lost.
    const std::size_t room = PathText::kCapacity - path.view().size();
    if (room < 2) break;
    if (i > 0) path << '/';
    path << utf8Prefix(parts[i], room - (i > 0 ? 1 : 0));
  }
  return path;
}

// The 512-byte blocks a size takes, rounded up and capped at 0xFFFF: 513 bytes take 2, and 0 takes
// 0.
std::uint16_t blocksOf(std::uint32_t bytes) { return static_cast<std::uint16_t>(std::min<std::uint32_t>((bytes + 511) / 512, 0xFFFF)); }

class FilesVolume final : public Volume {
 public:
  // Takes the files by move; events is held by reference and must outlive the volume.
  FilesVolume(ArchivedFiles files, VolumeEvents& events) : files_(std::move(files)), events_(events) {}
  std::string_view fileSystemName() const override { return files_.format; }
  Geometry geometry() const override { return {}; }
  bool walk(VolumeEntryStep step) override;
  FileReader& reader() override { return reader_; }
  void setDataWanted(bool wanted) override { dataWanted_ = wanted; }
  HealthReport checkHealth() override {
    HealthReport report;
    report.blockVolume = true;
    report.archive = true;
    return report;
  }

 private:
  class Record;
  ArchivedFiles files_;
  VolumeEvents& events_;
  MemoryForkReader reader_;
  std::string detail_;  // the words of the fault being reported
  // When false, opening a record only lists it and expands nothing.
  bool dataWanted_ = true;
  friend class Record;
};

class FilesVolume::Record final : public VolumeEntry {
 public:
  // Holds references to the volume and the file, so a Record is valid only while both are; walk
  // makes one for each file.
  Record(FilesVolume& volume, ArchivedFile& file, std::size_t index) : volume_(volume), file_(file), index_(index) {}
  State state() const override { return State::Live; }
  FileEntry describe() const override;
  FactsOutcome open(FileEntry& entry) override;
  DeletedFileRecovery recover(FileEntry&) override { return {}; }
  FactsOutcome openResourceFork(FileEntry& entry) override;

 private:
  // A fork that failed its checks: said once, naming the record.
  bool forkGood(ArchivedFork& fork, bool resource);
  FilesVolume& volume_;
  ArchivedFile& file_;
  std::size_t index_;
};

FileEntry FilesVolume::Record::describe() const {
  FileEntry file;
  file.form = CatalogForm::Prodos;
  // The last path part is the file's own name; an empty path gives empty names.
  std::string_view leaf = file_.path.empty() ? std::string_view() : std::string_view(file_.path.back());
  file.shownName = FileName(utf8Prefix(leaf, kFileNameLength));
  PathText host;
  appendHostPart(host, leaf);
  file.hostName = FileName(host.view());
  // The stored name is cut at kFileNameLength bytes with no regard to characters, unlike the shown
  // name.
  std::size_t stored = std::min(leaf.size(), kFileNameLength);
  std::copy_n(leaf.begin(), stored, file.storedName.begin());
  file.storedNameLength = static_cast<std::uint8_t>(stored);
  file.path = pathOf(file_.path);
  for (std::size_t i = 0; i < file_.path.size(); ++i) {
    if (i + 1 < file_.path.size()) {
      appendHostPart(file.hostFolders, file_.path[i]);
      file.hostFolders << '/';
    }
  }
  file.nativeType = file_.fileType;
  file.typeLetters = prodos::fileTypeLetters(file_.fileType);
  file.kind = prodos::kindOfFileType(file_.fileType);
  file.fileType = file_.fileType;
  file.auxType = file_.auxType;
  file.directory = file_.directory;
  file.emptyIsAFile = !file.directory;
  file.storageType = file_.storageType;
  file.access = file_.access;
  constexpr std::uint8_t kChanges = 0x80 | 0x40 | 0x02;  // destroy, rename, write
  // Locked when none of the three bits is set: access 0x01 is locked, 0xC3 is not.
  file.locked = (file_.access & kChanges) == 0;
  file.eof = file_.data.eof;
  file.hasResourceFork = file_.resource.present;
  file.resourceEof = file_.resource.eof;
  // Each fork's blocks are rounded up on their own, then summed and capped: 700 and 100 bytes give
  // 2 + 1 = 3.
  file.blocksUsed = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(blocksOf(file.eof) + blocksOf(file.resourceEof), 0xFFFF));
  file.sectorCount = file.blocksUsed;
  file.created = file_.created;
  file.modified = file_.modified;
  file.archived = true;
  file.compression = file_.data.compression;
  file.compressedSize = file_.data.compressedSize;
  // The eof is cut to 16 bits here, and the header counts only for a binary file whose eof fits in
  // them.
  file.header = {file_.auxType, static_cast<std::uint16_t>(file.eof)};
  file.hasHeader = file.kind.exact == FileKind::Exact::Binary && file.eof <= 0xFFFF;
  return file;
}

bool FilesVolume::Record::forkGood(ArchivedFork& fork, bool resource) {
  // A deferred fork is expanded now if the files supply an expander; one still deferred afterwards
  // counts as failed.
  if (fork.deferred && volume_.files_.expand) volume_.files_.expand(index_, resource, fork);
  if (fork.good && !fork.deferred) return true;
  std::string_view which = resource ? "resource fork" : "data fork";
  const PathText path = pathOf(file_.path);
  Message words;
  words << '"' << path.view() << "\" is damaged: its " << which << ' ' << fork.problem;
  // The text is kept in detail_, which lives as long as the volume, and the fault's detail is set
  // from it.
  volume_.detail_.assign(words.view());
  Fault fault{FaultKind::ArchiveRecordDamaged};
  fault.detail = volume_.detail_;
  volume_.events_.fault(fault);
  return false;
}

FactsOutcome FilesVolume::Record::open(FileEntry& entry) {
  entry.opened = true;
  if (file_.directory) {
    entry.holdsNoData = true;
    return FactsOutcome::Empty;
  }
  if (!volume_.dataWanted_) {
    // A listing: the headers say it all, nothing is expanded; what they
    // already show to be damaged is said.
    for (bool resource : {false, true}) {
      ArchivedFork& fork = resource ? file_.resource : file_.data;
      if (!fork.deferred && !forkGood(fork, resource)) return FactsOutcome::Failed;
    }
    // Lengths come from the header's eof, the spanned length rounded up to whole 512-byte pieces
    // (eof 700 spans 1,024); the reader is aimed at nothing, so it has no pieces.
    entry.dataLength = static_cast<std::int32_t>(file_.data.eof);
    entry.spannedLength = static_cast<std::int32_t>((file_.data.eof + kChunk - 1) / kChunk * kChunk);
    entry.holdsNoData = file_.data.eof == 0;
    volume_.reader_.aim(nullptr);
    return FactsOutcome::Ready;
  }
  // The data fork is checked first, and if it fails the resource fork is not checked, so a single
  // fault is reported.
  if (!forkGood(file_.data, false) || !forkGood(file_.resource, true)) return FactsOutcome::Failed;
  volume_.reader_.aim(&file_.data.bytes);
  // Lengths now come from the bytes actually held, not from the header's eof.
  entry.dataLength = static_cast<std::int32_t>(file_.data.bytes.size());
  entry.spannedLength = static_cast<std::int32_t>((file_.data.bytes.size() + kChunk - 1) / kChunk * kChunk);
  entry.holdsNoData = file_.data.bytes.empty();
  return FactsOutcome::Ready;
}

FactsOutcome FilesVolume::Record::openResourceFork(FileEntry& entry) {
  if (!file_.resource.present || file_.resource.eof == 0 || !volume_.dataWanted_) return FactsOutcome::Empty;
  if (!forkGood(file_.resource, true)) return FactsOutcome::Failed;
  // A fork that passes its checks yet holds no bytes is still Empty.
  if (file_.resource.bytes.empty()) return FactsOutcome::Empty;
  // The data fork's kind and header do not apply to the resource fork, so both are cleared.
  entry.kind = FileKind{};
  entry.hasHeader = false;
  entry.isResourceFork = true;
  entry.opened = true;
  entry.dataLength = static_cast<std::int32_t>(file_.resource.bytes.size());
  entry.spannedLength = static_cast<std::int32_t>((file_.resource.bytes.size() + kChunk - 1) / kChunk * kChunk);
  entry.compression = file_.resource.compression;
  entry.compressedSize = file_.resource.compressedSize;
  volume_.reader_.aim(&file_.resource.bytes);
  return FactsOutcome::Ready;
}

bool FilesVolume::walk(VolumeEntryStep step) {
  VolumeSummary summary;
  summary.fileSystem = files_.format;
  summary.volumeName = files_.name;
  summary.archive = true;
  summary.records = static_cast<std::uint32_t>(files_.files.size());
  events_.volumeRead(summary);
  // One heading for each run of records in the same folder, as a catalog
  // heads each directory.
  std::string folder;
  std::string heading;
  DirectoryListing listing;
  listing.archive = true;
  bool open = false;
  bool walked = true;
  for (std::size_t index = 0; index < files_.files.size(); ++index) {
    ArchivedFile& file = files_.files[index];
    // The folder, as far as a path holds (a name may be of any length).
    const std::vector<std::string> folderParts(file.path.begin(), file.path.end() - (file.path.empty() ? 0 : 1));
    const PathText folderPath = pathOf(folderParts);
    std::string path;
    // The heading is the archive name, then a slash and the folder path, or the name alone at the
    // root: a file at A/B heads "NAME/A".
    if (!folderPath.empty()) {
      path.push_back('/');
      path.append(folderPath.view());
    }
    // A new heading starts whenever the folder differs from the previous file's, so a folder that
    // comes back after another gets a second heading.
    if (!open || path != folder) {
      if (open) events_.directoryEnded(listing);
      folder = path;
      heading = files_.name + folder;
      listing.path = heading;
      listing.files = 0;
      events_.directoryStarted(listing);
      open = true;
    }
    ++listing.files;
    Record record(*this, file, index);
    // The caller stops the walk by returning false; the open listing is still ended and damage
    // still reported.
    if (!step(record)) {
      walked = false;
      break;
    }
  }
  // An archive with no files still gets one heading, named for the archive.
  if (!open && walked) {
    heading = files_.name;
    listing.path = heading;
    events_.directoryStarted(listing);
    open = true;
  }
  if (open) events_.directoryEnded(listing);
  for (const std::string& damage : files_.damage) {
    Fault fault{FaultKind::ArchiveDamaged};
    fault.detail = damage;
    events_.fault(fault);
  }
  // True only when every record was walked and the archive held no damage beyond its records.
  return walked && files_.damage.empty();
}

}  // namespace

std::unique_ptr<Volume> makeFilesVolume(ArchivedFiles files, VolumeEvents& events) {
  return std::make_unique<FilesVolume>(std::move(files), events);
}

}  // namespace brackwater
