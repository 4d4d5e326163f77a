#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/stream_slots.h"
#include "image/container.h"
#include "image/disk_image.h"
#include "image/load_events.h"

namespace brackwater {

// A container whose tracks are decoded as the run first needs them: it
// stays here, with the image reading through it, for the whole run.
class ContainerTracks final : public TrackSource {
 public:
  std::optional<Container> container;
  // What the image came from when it was no plain dump; empty for one.
  std::string_view name;
  bool decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const override {
    return container->decodeSector(track, sector, into, status);
  }
};

// Reads the image file into `image`: a 143,360-byte file not named .po as
// it is, any other through the container it is (see image/container.h).
// The stream sits in the image slot while the file is open; a step that
// fails leaves it there for the run to close. On success the image file's
// identity is kept, so output files never replace it.
struct ImageLoad {
  const std::string& imageName;
  FileSystem& files;
  LoadEvents& events;
  StreamSlots& slots;
  ContainerTracks& tracks;  // holds a container read on demand
};

// Files larger than this are no disk image of any kind read here.
inline constexpr std::int64_t kLargestContainer = 16 * 1024 * 1024;

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity);

}  // namespace brackwater
