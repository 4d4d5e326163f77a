#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fs/fault.h"
#include "image/disk_image.h"
#include "image/load_events.h"

namespace brackwater {

// What a volume says of itself once it has been found on the image.
struct VolumeSummary {
  std::string_view fileSystem;    // "DOS 3.3", "DOS 3.2"
  int volumeNumber = 0;           // DOS: the VTOC's volume number
  int release = 0;                // DOS: the release byte of the VTOC
  SectorRef firstDirectorySector{};  // DOS: the first catalog sector
  int freeSectors = 0;            // what the volume's free map counts as free
  Geometry geometry{};
  // Volumes of blocks (ProDOS).
  std::string_view volumeName;    // ProDOS: the volume directory's name
  std::uint32_t totalBlocks = 0;
  std::uint32_t freeBlocks = 0;   // what the volume bitmap counts as free
  // Archives of files (NuFX, Binary II): their records.
  bool archive = false;
  std::uint32_t records = 0;
};

// One step of reading a volume, for a verbose run to show: which
// directory sector, which index (DOS: track/sector list) is being read, and
// what it gave.
struct VolumeStep {
  enum class Kind : std::uint8_t {
    VolumeNumber,     // `first`: the volume number
    DirectorySector,  // `sector`: the directory sector reached (DOS: (0, 0) ends the chain)
    IndexReached,     // `sector`: an index sector of a file
    IndexRead,        // `first`: the position of its first entry; `second`: the entries that name data
    IndexTrimmed,     // `first` positions before, `second` after cutting the empty ones at the end
    FilePlaces,       // `places`: where each piece of the file lies, holes as (0, 0)
    DirectoryBlock,   // `first`: a directory block reached
    IndexBlock,       // `first`: an index block of a file; `second`: 1 for a master index block
  };
  Kind kind;
  SectorRef sector{};
  int first = 0;
  int second = 0;
  std::span<const SectorRef> places{};
};

// A directory of a volume with directories, as its catalog heads and ends it.
struct DirectoryListing {
  std::string_view path;  // "/VOLUME/SUB"
  std::uint32_t freeBlocks = 0;
  std::uint32_t totalBlocks = 0;
  // An archive of files has no blocks: its folders count their records.
  bool archive = false;
  std::uint32_t files = 0;
};

// What reading a volume reports as it goes: its faults, and the steps that a
// verbose run shows. The reader only tells; whoever listens decides what is
// printed, and how.
class VolumeEvents : public LoadEvents {
 public:
  // wantsSteps(): whether anyone listens to the steps; a reader may skip
  // work done only for them.
  virtual void fault(const Fault& fault) = 0;
  // The volume passed its file system's checks: what it says of itself.
  virtual void volumeRead(const VolumeSummary& summary) = 0;
  virtual void step(const VolumeStep& step) = 0;
  // The disk holds a second volume besides the one read (a hybrid disk):
  // which file system's. Asked for only when wantsOtherVolumes().
  virtual bool wantsOtherVolumes() const { return wantsSteps(); }
  virtual void otherVolumeFound(std::string_view fileSystem) { (void)fileSystem; }
  // A directory's entries follow, up to directoryEnded().
  virtual void directoryStarted(const DirectoryListing&) {}
  virtual void directoryEnded(const DirectoryListing&) {}
  // A file's track/sector lists were placed by their order in the chain
  // where a list's sector offset said otherwise: once per file opened.
  virtual void listOffsetContradicted(std::string_view fileName) { (void)fileName; }
};

}  // namespace brackwater
