/*
 * Tells what a disk image file holds, by its size and signatures, and builds a Container that
 * hands out its tracks and sectors. openContainer takes plain bytes straight to the recogniser.
 * Gzip bytes are inflated and then tried in turn as an archive, as a block volume the probe
 * accepts, as a nested gzip (refused), and last as a sector container. The recogniser fixes the
 * kind, layout, sector format and geometry. decodeTrack and decodeSector then copy DOS-order
 * bytes, reorder ProDOS-order tracks, or decode nibble and WOZ tracks through an address scan kept
 * per track after its first use.
 */
#include "image/container.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "compress/gzip.h"
#include "image/message_text.h"
#include "image/nib.h"
#include "image/prodos_order.h"
#include "image/two_img.h"

namespace brackwater {
namespace {

constexpr std::size_t kSectorBytes = 256;
constexpr std::size_t kDos33DumpBytes = 35 * 16 * kSectorBytes;           // 143,360
constexpr std::size_t kThirteenSectorDumpBytes = 35 * 13 * kSectorBytes;  // 116,480
constexpr std::size_t kFortyTrackDumpBytes = 40 * 16 * kSectorBytes;      // 163,840

// Each character of the text's tail is lowered before it is compared, so `ending` must already be
// lowercase: ".PO" matches ".po", but an ending with capitals in it never matches anything.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(
      ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
      [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

std::string_view formatName(SectorFormat format) {
  return format == SectorFormat::Sixteen ? "16-sector" : "13-sector";
}

ContainerOpening refused(std::string line) {
  ContainerOpening opening;
  opening.outcome = ContainerOpening::Outcome::Refused;
  opening.refusal = std::move(line);
  return opening;
}

}  // namespace

// Builds Containers; a friend of Container so that the class shows no setters.
class ContainerRecogniser {
 public:
  // `nameForOrder` decides the .po rule; `fileName` goes into refusals.
  static ContainerOpening recognise(std::vector<std::uint8_t> bytes, std::string_view nameForOrder,
                                    std::string_view fileName, bool gzipped) {
    Container container;
    container.gzipped_ = gzipped;
    const std::size_t size = bytes.size();
    std::string_view name;
    // The size 143,360 is tested before any signature, so a file of that size is a dump even when
    // its first bytes look like 2IMG or WOZ. Only its name then chooses between DOS order and
    // ProDOS order.
    if (size == kDos33DumpBytes) {
      const bool prodos = namesProdosOrder(nameForOrder);
      container.kind_ = prodos ? ContainerKind::ProdosOrderDump : ContainerKind::DosOrderDump;
      container.layout_ = prodos ? Container::Layout::ProdosOrder : Container::Layout::DosOrder;
      name = prodos ? "ProDOS-order dump" : "DOS-order dump";
    } else if (hasTwoImgSignature(bytes)) {
      TwoImgReading reading = readTwoImgHeader(bytes, fileName);
      // A 2IMG header that its reader turns down ends recognition with the reader's own refusal
      // line.
      if (!reading.accepted) return refused(std::move(reading.refusal));
      container.kind_ = ContainerKind::TwoImg;
      container.dataOffset_ = reading.header.dataOffset;
      container.notes_ = std::move(reading.notes);
      switch (reading.header.format) {
        case TwoImgFormat::DosOrder:
          container.layout_ = Container::Layout::DosOrder;
          break;
        case TwoImgFormat::ProdosOrder:
          container.layout_ = Container::Layout::ProdosOrder;
          break;
        case TwoImgFormat::Nibbles:
          container.layout_ = Container::Layout::Nibbles;
          // Nibble tracks in a 2IMG have the fixed NIB track length. The sector format is judged
          // from the data area alone, which starts past the header.
          container.nibTrackLength_ = kNibTrackBytes;
          container.format_ =
              nibSectorFormat(std::span(bytes).subspan(reading.header.dataOffset, reading.header.dataLength));
          break;
      }
      name = "2IMG";
    } else if (hasWozSignature(bytes)) {
      WozReading reading = readWoz(bytes, fileName);
      if (!reading.accepted) return refused(std::move(reading.refusal));
      container.kind_ = reading.version == 1 ? ContainerKind::Woz1 : ContainerKind::Woz2;
      container.layout_ = Container::Layout::BitStream;
      container.wozTracks_ = reading.tracks;
      container.notes_ = std::move(reading.notes);
      // The format is judged from address prologues found in the latched track bytes. The same
      // wozLatched_ store later serves scanned() for every BitStream track.
      container.format_ = wozSectorFormat(bytes, reading.tracks, container.wozLatched_);
      noteBootFormat(reading.bootSectorFormat, container.format_, container.notes_);
      name = reading.version == 1 ? "WOZ 1" : "WOZ 2";
    } else if (const std::size_t trackLength = nibTrackLength(size); trackLength != 0) {
      container.kind_ = ContainerKind::Nib;
      container.layout_ = Container::Layout::Nibbles;
      container.nibTrackLength_ = trackLength;
      container.format_ = nibSectorFormat(bytes);
      name = "NIB";
    } else if (size == kThirteenSectorDumpBytes) {
      container.kind_ = ContainerKind::Dos32Dump;
      container.layout_ = Container::Layout::DosOrder;
      container.format_ = SectorFormat::Thirteen;
      name = "13-sector dump";
    } else if (size == kFortyTrackDumpBytes) {
      container.kind_ = ContainerKind::DosOrderDump;
      container.layout_ = Container::Layout::DosOrder;
      // Only this branch changes the track count. Every other branch keeps the geometry's default.
      container.geometry_.tracks = 40;
      name = "DOS-order dump";
    } else {
      // Bytes of any other size that carry no signature give a default-built opening.
      return {};
    }
    // This is set after the branches, once format_ is settled, because it depends on that format.
    container.geometry_.sectorsPerTrack = sectorsPerTrack(container.format_);
    container.name_ = name;
    if (gzipped) container.name_ += " (gzip)";
    // The bytes move in last, because the 2IMG, WOZ and NIB readers above all read the local
    // vector.
    container.bytes_ = std::move(bytes);
    ContainerOpening opening;
    opening.outcome = ContainerOpening::Outcome::Opened;
    opening.container = std::move(container);
    return opening;
  }

 private:
  // Telling the formats apart by counting prologues needs disk bytes, which
  // a WOZ track gives only through the latch. Track 17 holds the VTOC and the
  // catalog on every DOS disk, so it is enough unless it holds neither kind,
  // or as many of each; then the other tracks are tried in turn.
  static SectorFormat wozSectorFormat(std::span<const std::uint8_t> file,
                                      const std::array<WozTrack, kWozVolumeTracks>& tracks,
                                      WozLatchedTracks& latched) {
    constexpr int kCatalogTrack = 17;
    for (int step = 0; step < kWozVolumeTracks; ++step) {
      // Step 0 is track 17, steps 1 to 17 are tracks 0 to 16, and each later step is its own track
      // number. The catalog track comes first, and every track is tried once.
      const int track = step == 0 ? kCatalogTrack : step <= kCatalogTrack ? step - 1 : step;
      const WozTrack& place = tracks[static_cast<std::size_t>(track)];
      if (place.status != SectorStatus::Read) continue;
      const TrackBytes bytes = latched.bytesOf(file.data(), place);
      const AddressPrologueCount count = countAddressPrologues(bytes.bytes, bytes.length);
      // A tie moves on to the next track, and so does a track with no prologues of either kind.
      if (count.sixteenSector != count.thirteenSector) return count.format();
    }
    // When no track settles it, the disk is taken as 16-sector.
    return SectorFormat::Sixteen;
  }

  // INFO version 2 says how the disk boots: worth a word only when it
  // contradicts the address fields.
  static void noteBootFormat(std::uint8_t bootFormat, SectorFormat found, std::vector<std::string>& notes) {
    // Only the values 1 and 2 name a format; any other value gives no note.
    if (bootFormat != 1 && bootFormat != 2) return;
    const SectorFormat said = bootFormat == 1 ? SectorFormat::Sixteen : SectorFormat::Thirteen;
    if (said == found) return;
    notes.push_back(joined({"The WOZ file's INFO says it boots as a ", formatName(said),
                            " disk, but its address fields are ", formatName(found), " ones; it is read as ",
                            formatName(found), "."}));
  }
};

std::string_view Container::orderName() const {
  // The sector format changes the name only for nibble and bit-stream layouts.
  const bool sixteen = format_ == SectorFormat::Sixteen;
  switch (layout_) {
    case Layout::DosOrder:
      return "DOS order";
    case Layout::ProdosOrder:
      return "ProDOS order";
    case Layout::Nibbles:
      return sixteen ? "nibbles (6-and-2)" : "nibbles (5-and-3)";
    case Layout::BitStream:
      return sixteen ? "bit stream (6-and-2)" : "bit stream (5-and-3)";
  }
  return "DOS order";
}

// Returns how many sectors decodeSector reported true for. Layouts copied whole, and tracks that
// are missing, always give 0.
int Container::decodeTrack(int track, std::uint8_t* into, SectorStatus* statuses) const {
  const int sectors = geometry_.sectorsPerTrack;
  const std::size_t trackBytes = static_cast<std::size_t>(sectors) * kSectorBytes;
  auto whole = [&](SectorStatus status) {
    // A track with no data is zeroed so that the caller's buffer never keeps stale bytes; a Read
    // track has already been copied in.
    if (status != SectorStatus::Read) std::memset(into, 0, trackBytes);
    std::fill(statuses, statuses + sectors, status);
    return 0;
  };
  // A track out of range marks every sector TrackMissing.
  if (track < 0 || track >= geometry_.tracks) return whole(SectorStatus::TrackMissing);
  const std::size_t index = static_cast<std::size_t>(track);
  switch (layout_) {
    case Layout::DosOrder:
      // With 16 sectors a track is 4,096 bytes, so track 17 starts 69,632 bytes past dataOffset_.
      std::memcpy(into, bytes_.data() + dataOffset_ + index * trackBytes, trackBytes);
      return whole(SectorStatus::Read);
    case Layout::ProdosOrder:
      prodosTrackToDosOrder(bytes_.data() + dataOffset_ + index * trackBytes, into);
      return whole(SectorStatus::Read);
    case Layout::BitStream:
      // A WOZ track that was not read cleanly passes its own status to every sector, without a
      // scan.
      if (wozTracks_[index].status != SectorStatus::Read) return whole(wozTracks_[index].status);
      [[fallthrough]];
    case Layout::Nibbles: {
      int lenient = 0;
      for (int sector = 0; sector < sectors; ++sector) {
        lenient += decodeSector(track, sector, into + static_cast<std::size_t>(sector) * kSectorBytes,
                                statuses[sector]);
      }
      return lenient;
    }
  }
  return 0;
}

const Container::ScannedTrack& Container::scanned(int track) const {
  // The cache is sized to the track count on first use. Callers must pass a track already checked
  // against that count, as decodeSector does.
  if (scans_.empty()) scans_.resize(static_cast<std::size_t>(geometry_.tracks));
  ScannedTrack& scan = scans_[static_cast<std::size_t>(track)];
  // Each track is scanned once; later sectors of the same track reuse its bytes and addresses.
  if (scan.scanned) return scan;
  scan.scanned = true;
  // Only Nibbles and BitStream reach here, so anything that is not Nibbles is a WOZ track.
  if (layout_ == Layout::Nibbles) {
    scan.bytes = nibTrackBytes(bytes_.data() + dataOffset_, nibTrackLength_, track);
  } else {
    scan.bytes = wozLatched_.bytesOf(bytes_.data(), wozTracks_[static_cast<std::size_t>(track)]);
  }
  scan.addresses.scan(scan.bytes, format_);
  return scan;
}

bool Container::decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const {
  auto none = [&](SectorStatus why) {
    std::memset(into, 0, kSectorBytes);
    status = why;
    return false;
  };
  // Any out-of-range track or sector gives a zeroed sector marked TrackMissing.
  if (track < 0 || track >= geometry_.tracks || sector < 0 || sector >= geometry_.sectorsPerTrack)
    return none(SectorStatus::TrackMissing);
  const std::size_t index = static_cast<std::size_t>(track);
  const std::size_t offset = static_cast<std::size_t>(sector) * kSectorBytes;
  const std::size_t trackBytes = static_cast<std::size_t>(geometry_.sectorsPerTrack) * kSectorBytes;
  switch (layout_) {
    case Layout::DosOrder:
      std::memcpy(into, bytes_.data() + dataOffset_ + index * trackBytes + offset, kSectorBytes);
      status = SectorStatus::Read;
      // A sector copied straight from the image is never reported true.
      return false;
    case Layout::ProdosOrder: {
      std::uint8_t dosTrack[16 * kSectorBytes];
      // The whole track is reordered into a local 16-sector buffer just to copy one sector out of
      // it.
      prodosTrackToDosOrder(bytes_.data() + dataOffset_ + index * trackBytes, dosTrack);
      std::memcpy(into, dosTrack + offset, kSectorBytes);
      status = SectorStatus::Read;
      return false;
    }
    case Layout::BitStream:
      if (wozTracks_[index].status != SectorStatus::Read) return none(wozTracks_[index].status);
      [[fallthrough]];
    case Layout::Nibbles: {
      const ScannedTrack& scan = scanned(track);
      // The result and the status come from decoding against the cached scan of the track.
      return scan.addresses.decodeSector(scan.bytes, track, format_, sector, into, status);
    }
  }
  return false;
}

// A name ending in ".po", in any case, means ProDOS order; any other name means DOS order.
bool namesProdosOrder(std::string_view fileName) { return endsWithIgnoringCase(fileName, ".po"); }

// The blocks a gzip stream or an archive gave, when they hold a volume the
// probe takes: a 2IMG in ProDOS order, or a block image of whole blocks.
std::optional<TwoImgBlocks> blockAreaTaken(std::span<const std::uint8_t> bytes, const BlockVolumeProbe& probe) {
  std::optional<TwoImgBlocks> area;
  if (hasTwoImgSignature(bytes)) {
    // The header is read from at most the first 64 bytes, with the whole size passed alongside.
    area = twoImgBlockArea(bytes.first(std::min<std::size_t>(bytes.size(), 64)), bytes.size());
  } else if (bytes.size() % kBlockSize == 0 && bytes.size() <= kLargestBlockImage && !bytes.empty()) {
    area = TwoImgBlocks{0, static_cast<std::uint32_t>(bytes.size() / kBlockSize)};
  }
  if (!area) return std::nullopt;
  // A view over the caller's bytes, which outlive it within this call, so the probe reads its few
  // blocks without a copy.
  BlockImage view;
  view.viewBytes(bytes, area->dataOffset, area->blocks);
  if (!probe.holdsVolume(view)) return std::nullopt;
  return area;
}

namespace {

ContainerOpening archiveOpening(std::vector<std::uint8_t> bytes, bool gzipped) {
  ContainerOpening opening;
  opening.outcome = ContainerOpening::Outcome::Archive;
  opening.archiveBytes = std::move(bytes);
  opening.archiveGzipped = gzipped;
  return opening;
}

}  // namespace

ContainerOpening openContainer(std::vector<std::uint8_t> fileBytes, std::string_view fileName,
                               const BlockVolumeProbe* probe, const ImageArchives* archives) {
  // A 143,360-byte file is never inflated or offered to the archives, even if it starts with the
  // gzip signature: that size always opens as a dump.
  if (fileBytes.size() == kDos33DumpBytes || !hasGzipSignature(fileBytes)) {
    if (archives != nullptr && fileBytes.size() != kDos33DumpBytes && archives->recognises(fileBytes)) {
      return archiveOpening(std::move(fileBytes), false);
    }
    return ContainerRecogniser::recognise(std::move(fileBytes), fileName, fileName, false);
  }
  Inflation inflation = inflateGzip(fileBytes);
  if (inflation.outcome == Inflation::Outcome::TooLarge) {
    return refused(
        joined({"The gzip file ", quoted(fileName), " inflates to more than ",
                std::to_string(kGzipInflatedLimit >> 20), " MiB, more than any disk image this program reads."}));
  }
  if (inflation.outcome == Inflation::Outcome::Damaged) {
    return refused(joined({"The gzip file ", quoted(fileName), " is damaged: ", inflation.problem, "."}));
  }
  std::string_view nameForOrder = fileName;
  // The ".gz" is dropped so that a name like "disk.po.gz" still counts as ProDOS order.
  if (endsWithIgnoringCase(nameForOrder, ".gz")) nameForOrder.remove_suffix(3);
  // The size is kept because the bytes are moved away before the last refusal needs it.
  const std::size_t inflatedSize = inflation.bytes.size();
  if (archives != nullptr && archives->recognises(inflation.bytes)) {
    return archiveOpening(std::move(inflation.bytes), true);
  }
  // The probe is skipped for 143,360 bytes, so an inflated DOS-size dump is not taken as 280
  // blocks.
  if (probe != nullptr && inflatedSize != kDos33DumpBytes) {
    if (std::optional<TwoImgBlocks> area = blockAreaTaken(inflation.bytes, *probe)) {
      ContainerOpening opening;
      opening.outcome = ContainerOpening::Outcome::Blocks;
      opening.blockContainer = hasTwoImgSignature(inflation.bytes) ? "2IMG (gzip)" : "block image (gzip)";
      opening.blockBytes = std::move(inflation.bytes);
      opening.blockOffset = area->dataOffset;
      opening.blockCount = area->blocks;
      return opening;
    }
  }
  // A gzip stream inside is not unpacked again: no disk tool writes one.
  if (hasGzipSignature(inflation.bytes) && inflatedSize != kDos33DumpBytes) {
    return refused(
        joined({"The gzip file ", quoted(fileName), " holds another gzip file, which is not unpacked."}));
  }
  ContainerOpening opening =
      ContainerRecogniser::recognise(std::move(inflation.bytes), nameForOrder, fileName, true);
  // Only gzip turns unrecognised bytes into a refusal that names the inflated size; a plain file's
  // NotRecognised opening is returned as it is.
  if (opening.outcome == ContainerOpening::Outcome::NotRecognised) {
    return refused(joined({"The gzip file ", quoted(fileName), " inflates to ", withThousands(inflatedSize),
                           " bytes, which is no disk image this program reads."}));
  }
  return opening;
}

}  // namespace brackwater
