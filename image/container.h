#pragma once

// Recognising the file that holds a DOS volume and reading its tracks in DOS
// order: plain sector dumps (DOS or ProDOS order, 13-sector, 40-track),
// 2IMG, NIB and WOZ, any of them gzipped. Sector dumps give every sector at
// once; NIB and WOZ tracks are decoded from their disk bytes or bits when
// first asked for, and may fail one sector at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/block_image.h"
#include "image/image_archives.h"
#include "image/nibble_track.h"
#include "image/two_img.h"
#include "image/sector_status.h"
#include "image/woz.h"

namespace brackwater {

enum class ContainerKind { DosOrderDump, ProdosOrderDump, Dos32Dump, TwoImg, Nib, Woz1, Woz2 };

// An opened container: owns the file's bytes (inflated, if they were gzipped).
class Container {
 public:
  ContainerKind kind() const { return kind_; }
  bool gzipped() const { return gzipped_; }
  // 35 x 16, 40 x 16 (a 163,840-byte dump) or 35 x 13.
  Geometry geometry() const { return geometry_; }
  // "DOS-order dump", "ProDOS-order dump", "13-sector dump", "2IMG", "NIB",
  // "WOZ 1" or "WOZ 2", followed by " (gzip)" when the file was gzipped.
  std::string_view containerName() const { return name_; }
  // "DOS order", "ProDOS order", "nibbles (6-and-2)", "nibbles (5-and-3)",
  // "bit stream (6-and-2)" or "bit stream (5-and-3)".
  std::string_view orderName() const;
  // True for NIB and WOZ (also inside 2IMG): decoding a track costs enough
  // to wait until one of its sectors is needed.
  bool decodesOnDemand() const { return layout_ == Layout::Nibbles || layout_ == Layout::BitStream; }

  // Writes track `track`'s sectors in DOS order into `into`
  // (geometry().sectorsPerTrack * 256 bytes) and one status per sector into
  // `statuses`. An unreadable sector's bytes are zeros; a track outside the
  // geometry is all TrackMissing. Returns how many sectors were read with
  // odd epilogues (see decodeNibbleTrack).
  int decodeTrack(int track, std::uint8_t* into, SectorStatus* statuses) const;
  // Writes sector `sector` (DOS order) of track `track` into `into` (256
  // bytes) and its status into `status`, as decodeTrack would; returns
  // whether it was read with odd epilogues. A nibble or bit-stream track is
  // scanned for its address fields once, the first time one of its sectors
  // is asked for, and only the asked sector's data field is decoded.
  bool decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const;

  // Remarks about the container to show as warnings, one full sentence each
  // (a CRC32 mismatch, a file cut short, odd header fields).
  std::span<const std::string> notes() const { return notes_; }

  // How many WOZ TRKs have been run through the latch so far: each at most
  // once, however many tracks use it.
  std::size_t wozTracksLatched() const { return wozLatched_.latchedCount(); }

 private:
  enum class Layout : std::uint8_t { DosOrder, ProdosOrder, Nibbles, BitStream };
  friend class ContainerRecogniser;

  std::vector<std::uint8_t> bytes_;
  ContainerKind kind_ = ContainerKind::DosOrderDump;
  Layout layout_ = Layout::DosOrder;
  SectorFormat format_ = SectorFormat::Sixteen;
  Geometry geometry_{};
  bool gzipped_ = false;
  std::size_t dataOffset_ = 0;      // first byte of the sectors or NIB tracks
  std::size_t nibTrackLength_ = 0;  // NIB tracks
  std::array<WozTrack, kWozVolumeTracks> wozTracks_{};
  mutable WozLatchedTracks wozLatched_;
  std::string name_;
  std::vector<std::string> notes_;
  // The nibble and bit-stream tracks scanned so far, by track.
  struct ScannedTrack {
    bool scanned = false;
    TrackBytes bytes;
    TrackAddresses addresses;
  };
  mutable std::vector<ScannedTrack> scans_;
  const ScannedTrack& scanned(int track) const;
};

struct ContainerOpening {
  enum class Outcome { Opened, NotRecognised, Refused, Blocks, Archive } outcome = Outcome::NotRecognised;
  std::optional<Container> container;  // when Opened
  // When Blocks: a gzipped block image whose blocks the probe took: the
  // inflated bytes, where the blocks start, how many, and what held them.
  std::vector<std::uint8_t> blockBytes;
  std::size_t blockOffset = 0;
  std::uint32_t blockCount = 0;
  std::string blockContainer;
  // When Archive: the archive's bytes (inflated, if they were gzipped).
  std::vector<std::uint8_t> archiveBytes;
  bool archiveGzipped = false;
  // When Refused: one line, no newline, naming the file, what it is and the
  // header field or chunk that stops it.
  std::string refusal;
};

// Whether a 143,360-byte file of this name holds ProDOS order: its name
// ends in ".po", in any case.
bool namesProdosOrder(std::string_view fileName);

// `fileBytes` is the whole file; `fileName` the name as the user gave it. A
// 143,360-byte file is a sector dump, in ProDOS order when the name ends in
// ".po" (any case), else in DOS order. Any other file is known by its content
// (gzip, 2IMG, WOZ) or its length (NIB, 116,480-byte 13-sector dump,
// 163,840-byte 40-track dump); a gzipped file by what it inflates to, with
// ".gz" left off the name for the ".po" rule.
// With a probe, a gzipped file that inflates to blocks the probe takes (a
// ProDOS-order image of any size, alone or in a 2IMG) opens as Blocks.
// With archives, a file (or what a gzip file inflates to) that they
// recognise opens as Archive, before any rule of size.
ContainerOpening openContainer(std::vector<std::uint8_t> fileBytes, std::string_view fileName,
                               const BlockVolumeProbe* probe = nullptr, const ImageArchives* archives = nullptr);

// Where the blocks of a block image or a ProDOS-order 2IMG held in `bytes`
// lie, when the probe takes their volume.
std::optional<TwoImgBlocks> blockAreaTaken(std::span<const std::uint8_t> bytes, const BlockVolumeProbe& probe);

}  // namespace brackwater
