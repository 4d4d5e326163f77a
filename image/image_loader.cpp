#include "image/image_loader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "host/bounded_text.h"
#include "image/prodos_order.h"
#include "image/sector_order.h"
#include "image/two_img.h"

namespace brackwater {
namespace {

bool fail(const ImageLoad& load, LoadFailure failure, std::int64_t size = 0, std::string_view detail = {}) {
  load.events.loadFailed(failure, size, detail);
  return false;
}

// A 143,360-byte dump read in the order its name gives: turned into the
// other order when its catalog holds more sound entries that way. Says so,
// and returns whether it was turned.
bool orderChangedByCatalog(const ImageLoad& load, DiskImage& image, bool namedProdos) {
  if (load.orderJudge == nullptr) return false;
  OrderComparison counts = load.orderJudge->compare(image);
  if (counts.inOtherOrder <= counts.asNamed) return false;
  swapSectorOrder(image);
  std::string_view named = namedProdos ? "ProDOS order" : "DOS order";
  std::string_view chosen = namedProdos ? "DOS order" : "ProDOS order";
  load.events.sectorOrderChosen(named, chosen, counts.inOtherOrder, counts.asNamed);
  return true;
}

// Reads a whole plain dump straight into the image, as it always has been;
// one whose catalog holds better in ProDOS order is then read in that order.
bool readPlainDump(const ImageLoad& load, InputFile& stream, DiskImage& image) {
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  image.reset(kDos33Geometry);
  if (stream.read(image.bytes(), kDiskImageSize) != kDiskImageSize) return fail(load, LoadFailure::CannotRead);
  load.tracks.wholeDump = true;
  if (orderChangedByCatalog(load, image, false)) {
    load.tracks.name = "ProDOS-order dump";
    load.events.containerLoaded(load.tracks.name, "ProDOS order", 0);
  }
  return true;
}

// A ProDOS-order volume read straight into DOS order: each track's sixteen
// sectors go to their places in one read.
bool readProdosOrderInPlace(InputFile& stream, DiskImage& image) {
  for (int track = 0; track < kDos33Geometry.tracks; ++track) {
    std::array<InputFile::Piece, 16> pieces;
    std::uint8_t* trackStart = image.bytes() + static_cast<std::size_t>(track) * 16 * kSectorSize;
    for (std::size_t position = 0; position < pieces.size(); ++position) {
      // The map between DOS sectors and ProDOS positions is its own inverse.
      pieces[position] = {trackStart + kProdosPositionOfDosSector[position] * kSectorSize, kSectorSize};
    }
    if (stream.readPieces(pieces) != 16 * kSectorSize) return false;
  }
  return true;
}

// The sector dumps that need no decoding: a ProDOS-order dump, and a 2IMG
// whose header is the usual one and whose sectors follow it. They are read
// straight into the image, as a plain dump is; anything else goes the
// general way. `handled` says whether this way took the file.
bool readSectorDumpInPlace(const ImageLoad& load, InputFile& stream, std::int64_t size, DiskImage& image,
                           bool& handled) {
  handled = false;
  bool prodosOrder = size == static_cast<std::int64_t>(kDiskImageSize);  // and named .po
  std::array<std::uint8_t, 64> header{};
  if (!prodosOrder) {
    if (size < static_cast<std::int64_t>(header.size())) return true;
    if (stream.read(header.data(), header.size()) != header.size()) return fail(load, LoadFailure::CannotRead);
    TwoImgReading reading = hasTwoImgSignature(header) ? readTwoImgHeader(header, static_cast<std::uint64_t>(size),
                                                                          load.imageName)
                                                       : TwoImgReading{};
    bool usual = reading.accepted && reading.notes.empty() && reading.header.format != TwoImgFormat::Nibbles &&
                 reading.header.dataOffset == header.size();
    if (!usual) return stream.seekToStart() || fail(load, LoadFailure::CannotSeekToStart);
    prodosOrder = reading.header.format == TwoImgFormat::ProdosOrder;
  }
  handled = true;
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  image.reset(kDos33Geometry);
  bool whole = prodosOrder ? readProdosOrderInPlace(stream, image)
                           : stream.read(image.bytes(), kDiskImageSize) == kDiskImageSize;
  if (!whole) return fail(load, LoadFailure::CannotRead);
  const bool wholeDump = size == static_cast<std::int64_t>(kDiskImageSize);
  load.tracks.wholeDump = wholeDump;
  load.tracks.name = wholeDump ? "ProDOS-order dump" : "2IMG";
  if (wholeDump && orderChangedByCatalog(load, image, true)) {
    load.tracks.name = "DOS-order dump";
    prodosOrder = false;
  }
  load.events.containerLoaded(load.tracks.name, prodosOrder ? "ProDOS order" : "DOS order", 0);
  return true;
}

// A file of blocks whose volume the probe takes, read block by block
// from where it lies: a block image of any name, or the blocks of a 2IMG in
// ProDOS order that no 5.25-inch disk fills. True when it was taken.
bool takenAsBlocks(const ImageLoad& load, std::int64_t size) {
  if (load.blockProbe == nullptr || load.blocks == nullptr) return false;
  if (size <= 0 || size == static_cast<std::int64_t>(kDiskImageSize)) return false;
  InputFile& stream = *load.slots.imageStream;
  std::array<std::uint8_t, 64> header{};
  std::size_t got = stream.readAt(0, header.data(), header.size());
  std::span<const std::uint8_t> start(header.data(), got);
  std::optional<TwoImgBlocks> area;
  std::string_view name = "block image";
  if (hasTwoImgSignature(start)) {
    area = twoImgBlockArea(start, static_cast<std::uint64_t>(size));
    if (area && area->blocks == kDiskImageSize / kBlockSize) return false;  // the 5.25-inch way reads it
    name = "2IMG";
  } else if (static_cast<std::uint64_t>(size) / kBlockSize <= kLargestBlockImage / kBlockSize) {
    // Whole blocks; the part of a last block that a file cut short keeps is
    // no block.
    area = TwoImgBlocks{0, static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) / kBlockSize)};
  }
  if (!area) return false;
  load.blocks->readFrom(std::move(load.slots.imageStream), area->dataOffset, area->blocks);
  if (!load.blockProbe->holdsVolume(*load.blocks)) {
    load.slots.imageStream = load.blocks->releaseFile();
    return false;
  }
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  if (load.blockContainer != nullptr) *load.blockContainer = name;
  load.events.containerLoaded(name, "ProDOS order", 0);
  return true;
}

// Any other file: read whole, recognised by its content or size, and its
// sectors put in DOS order, at once for sector dumps and track by track as
// needed for nibble and bit-stream images.
bool openImageBytes(const ImageLoad& load, std::vector<std::uint8_t> bytes, std::string_view fileName,
                    DiskImage& image, int depth);

bool readContainer(const ImageLoad& load, InputFile& stream, std::int64_t size, DiskImage& image) {
  if (size > kLargestContainer) return fail(load, LoadFailure::WrongSize, size);
  bool handled = false;
  if (!readSectorDumpInPlace(load, stream, size, image, handled)) return false;
  if (handled) return true;
  // Grow the reserved room a small step at a time and read straight into
  // it: a vector of the file's size at once would be filled with zeros in
  // one large string store, and a copy through a buffer costs a second pass.
  constexpr std::size_t kStep = 2048;  // below the C library's threshold for string stores
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  for (std::size_t done = 0, total = static_cast<std::size_t>(size); done < total;) {
    std::size_t wanted = total - done < kStep ? total - done : kStep;
    bytes.resize(done + wanted);
    if (stream.read(bytes.data() + done, wanted) != wanted) return fail(load, LoadFailure::CannotRead);
    done += wanted;
  }
  return openImageBytes(load, std::move(bytes), load.imageName, image, 0);
}

// How deep archives may nest (a zip of a gzip of a NuFX archive of a disk).
constexpr int kDeepestArchive = 4;

// A 143,360-byte disk an archive held: read in the order its name (or, for
// bare blocks, ProDOS) gives, turned when its catalog says so.
bool readInnerDump(const ImageLoad& load, std::span<const std::uint8_t> bytes, bool prodosOrder, DiskImage& image) {
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  image.reset(kDos33Geometry);
  if (prodosOrder) {
    for (int track = 0; track < kDos33Geometry.tracks; ++track) {
      const std::size_t trackStart = static_cast<std::size_t>(track) * 16 * kSectorSize;
      for (std::size_t position = 0; position < 16; ++position) {
        std::copy_n(bytes.data() + trackStart + position * kSectorSize, kSectorSize,
                    image.bytes() + trackStart + kProdosPositionOfDosSector[position] * kSectorSize);
      }
    }
  } else {
    std::copy_n(bytes.data(), kDiskImageSize, image.bytes());
  }
  load.tracks.wholeDump = true;
  load.tracks.name = prodosOrder ? "ProDOS-order dump" : "DOS-order dump";
  if (orderChangedByCatalog(load, image, prodosOrder)) {
    prodosOrder = !prodosOrder;
    load.tracks.name = prodosOrder ? "ProDOS-order dump" : "DOS-order dump";
  }
  load.events.containerLoaded(load.tracks.name, prodosOrder ? "ProDOS order" : "DOS order", 0);
  return true;
}

// What an archive (or a gzip stream around one) held.
bool openArchive(const ImageLoad& load, ContainerOpening opening, std::string_view fileName, DiskImage& image,
                 int depth) {
  if (load.archives == nullptr) return fail(load, LoadFailure::WrongSize, 0);
  if (opening.archiveGzipped) load.events.layerOpened("gzip", fileName, false);
  std::string name(fileName);
  if (opening.archiveGzipped && name.size() > 3 && name[name.size() - 3] == '.' &&
      std::tolower(static_cast<unsigned char>(name[name.size() - 2])) == 'g' &&
      std::tolower(static_cast<unsigned char>(name.back())) == 'z') {
    name.resize(name.size() - 3);
  }
  const std::int64_t size = static_cast<std::int64_t>(opening.archiveBytes.size());
  ArchiveUnwrapping inside = load.archives->unwrap(std::move(opening.archiveBytes), name);
  for (const std::string& note : inside.notes) load.events.containerNote(note);
  if (inside.holds == ArchiveUnwrapping::Holds::Refused) return fail(load, LoadFailure::Refused, size, inside.refusal);
  load.events.layerOpened(inside.format, name, inside.holds == ArchiveUnwrapping::Holds::Files);
  if (inside.holds == ArchiveUnwrapping::Holds::Files) {
    if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
    if (load.archiveOfFiles != nullptr) *load.archiveOfFiles = true;
    return true;
  }
  if (depth + 1 >= kDeepestArchive) {
    Message line;
    line << "The archive \"" << name << "\" holds archives nested deeper than " << std::to_string(kDeepestArchive)
         << ", which are not unpacked.";
    return fail(load, LoadFailure::Refused, size, line.view());
  }
  const std::size_t innerSize = inside.disk.size();
  if (innerSize == kDiskImageSize) {
    return readInnerDump(load, inside.disk, inside.bareBlocks || namesProdosOrder(inside.diskName), image);
  }
  if (load.blockProbe != nullptr && load.blocks != nullptr) {
    std::optional<TwoImgBlocks> area = blockAreaTaken(inside.disk, *load.blockProbe);
    // A 2IMG of a 140 KB disk goes the container's way, as its file would.
    if (area && !(area->blocks == kDiskImageSize / kBlockSize && hasTwoImgSignature(inside.disk))) {
      if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
      std::string_view held = hasTwoImgSignature(inside.disk) ? "2IMG" : "block image";
      if (load.blockContainer != nullptr) *load.blockContainer = held;
      load.blocks->holdBytes(std::move(inside.disk), area->dataOffset, area->blocks);
      load.events.containerLoaded(held, "ProDOS order", 0);
      return true;
    }
  }
  if (inside.bareBlocks) {
    Message line;
    line << "The disk image in the archive \"" << name << "\" holds " << std::to_string(innerSize / kBlockSize)
         << " blocks, with no volume this program reads.";
    return fail(load, LoadFailure::Refused, size, line.view());
  }
  return openImageBytes(load, std::move(inside.disk), inside.diskName, image, depth + 1);
}

// The bytes of an image file, or of one an archive held, `fileName`:
// recognised by their content or size, and their sectors put in DOS order,
// at once for sector dumps and track by track as needed for nibble and
// bit-stream images.
bool openImageBytes(const ImageLoad& load, std::vector<std::uint8_t> bytes, std::string_view fileName,
                    DiskImage& image, int depth) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  ContainerOpening opening =
      openContainer(std::move(bytes), fileName, load.blocks != nullptr ? load.blockProbe : nullptr, load.archives);
  if (opening.outcome == ContainerOpening::Outcome::Archive) {
    return openArchive(load, std::move(opening), fileName, image, depth);
  }
  if (opening.outcome == ContainerOpening::Outcome::Blocks) {
    if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
    load.blocks->holdBytes(std::move(opening.blockBytes), opening.blockOffset, opening.blockCount);
    if (load.blockContainer != nullptr) *load.blockContainer = opening.blockContainer;
    load.events.containerLoaded(opening.blockContainer, "ProDOS order", 0);
    return true;
  }
  // A file of no kind read here says what it always said, its size.
  if (opening.outcome == ContainerOpening::Outcome::NotRecognised) return fail(load, LoadFailure::WrongSize, size);
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Reading);
  if (opening.outcome == ContainerOpening::Outcome::Refused) {
    return fail(load, LoadFailure::Refused, size, opening.refusal);
  }
  load.tracks.container = std::move(opening.container);
  const Container& container = *load.tracks.container;
  load.tracks.name = container.containerName();
  for (const std::string& note : container.notes()) load.events.containerNote(note);
  Geometry geometry = container.geometry();
  image.reset(geometry);
  if (container.decodesOnDemand()) {
    image.attachTrackSource(&load.tracks);
  } else {
    std::size_t trackBytes = static_cast<std::size_t>(geometry.sectorsPerTrack) * kSectorSize;
    std::array<SectorStatus, kLargestSectorsPerTrack> statuses{};
    for (int track = 0; track < geometry.tracks; ++track) {
      container.decodeTrack(track, image.bytes() + static_cast<std::size_t>(track) * trackBytes, statuses.data());
      for (int sector = 0; sector < geometry.sectorsPerTrack; ++sector) {
        if (statuses[static_cast<std::size_t>(sector)] != SectorStatus::Read) {
          image.markUnreadable(track * geometry.sectorsPerTrack + sector, statuses[static_cast<std::size_t>(sector)]);
        }
      }
    }
  }
  // The count of unreadable sectors needs every track decoded: only a
  // verbose run pays for it; otherwise it is -1, not counted.
  int unreadable = load.events.wantsSteps() ? image.unreadableSectorCount() : -1;
  load.events.containerLoaded(container.containerName(), container.orderName(), unreadable);
  if (load.events.wantsSteps()) {
    if (const int lenient = image.lenientSectorCount(); lenient > 0) load.events.sectorsReadLeniently(lenient);
  }
  return true;
}

}  // namespace

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity) {
  if (load.events.wantsSteps()) load.events.loadStep(LoadStep::Opening);
  load.slots.imageStream = load.files.openForReading(load.imageName.c_str());
  InputFile* stream = load.slots.imageStream.get();
  if (stream == nullptr) return fail(load, LoadFailure::CannotOpen);
  if (!stream->seekToEnd()) return fail(load, LoadFailure::CannotSeekToEnd);
  std::optional<std::int64_t> size = stream->tell();
  if (!size) return fail(load, LoadFailure::CannotFindSize);
  if (!stream->seekToStart()) return fail(load, LoadFailure::CannotSeekToStart);
  bool plainDump = *size == static_cast<std::int64_t>(kDiskImageSize) && !namesProdosOrder(load.imageName);
  std::optional<FileIdentity> identity = stream->identity();
  if (!plainDump && takenAsBlocks(load, *size)) {
    imageIdentity = identity;
    return true;
  }
  if (!(plainDump ? readPlainDump(load, *stream, image) : readContainer(load, *stream, *size, image))) return false;
  imageIdentity = identity;
  load.slots.imageStream.reset();
  return true;
}

}  // namespace brackwater
