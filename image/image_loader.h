#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/stream_slots.h"
#include "image/block_image.h"
#include "image/container.h"
#include "image/disk_image.h"
#include "image/image_archives.h"
#include "image/load_events.h"

namespace brackwater {

// A container whose tracks are decoded as the run first needs them: it
// stays here, with the image reading through it, for the whole run.
class ContainerTracks final : public TrackSource {
 public:
  std::optional<Container> container;
  // What the image came from when it was no plain dump in DOS order; empty for one.
  std::string_view name;
  // A 143,360-byte sector dump, DOS or ProDOS order, read straight in.
  bool wholeDump = false;
  bool decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const override {
    return container->decodeSector(track, sector, into, status);
  }
};

// The sound catalog entries of a 143,360-byte dump read in the order its
// name gives, and of the same bytes taken in the other order.
struct OrderComparison {
  int asNamed = 0;
  int inOtherOrder = 0;
};

// Counts them: the volume layer knows what a sound entry is.
class SectorOrderJudge {
 public:
  virtual ~SectorOrderJudge() = default;
  virtual OrderComparison compare(const DiskImage& image) const = 0;
};

// Reads the image file into `image`: a 143,360-byte file not named .po as
// it is, any other through the container it is (see image/container.h); a
// 143,360-byte file in the order `orderJudge` finds, if one is given.
// The stream sits in the image slot while the file is open; a step that
// fails leaves it there for the run to close. On success the image file's
// identity is kept, so output files never replace it.
struct ImageLoad {
  const std::string& imageName;
  FileSystem& files;
  LoadEvents& events;
  StreamSlots& slots;
  ContainerTracks& tracks;  // holds a container read on demand
  // When set, a 143,360-byte dump (not gzipped) is read in the other order
  // than its name gives when its catalog holds more sound entries that way.
  const SectorOrderJudge* orderJudge = nullptr;
  // When set, a file of whole 512-byte blocks other than a 143,360-byte
  // dump (alone, in a ProDOS-order 2IMG of any size, or gzipped) whose
  // blocks the probe takes is loaded into `blocks` instead of the image,
  // its blocks read as they are needed.
  const BlockVolumeProbe* blockProbe = nullptr;
  BlockImage* blocks = nullptr;
  // What the blocks came in, for a verbose run: "block image", "2IMG".
  std::string* blockContainer = nullptr;
  // When set, archives (and gzip files around them) are recognised among
  // the containers; a disk image inside one is read as the file would be,
  // and an archive of files is left with them, `archiveOfFiles` set.
  ImageArchives* archives = nullptr;
  bool* archiveOfFiles = nullptr;
};

// Files larger than this are no disk image of any kind read here.
inline constexpr std::int64_t kLargestContainer = 16 * 1024 * 1024;

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity);

}  // namespace brackwater
