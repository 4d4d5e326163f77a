#pragma once

#include <string_view>

#include "fs/file_entry.h"
#include "fs/file_reader.h"
#include "fs/recovery.h"
#include "host/function_ref.h"
#include "image/sector_status.h"

namespace brackwater {

struct HealthReport;

// One entry of a volume's directory, as the walk reaches it.
class VolumeEntry {
 public:
  enum class State : std::uint8_t { Live, Deleted, Unused };
  virtual State state() const = 0;
  // The entry's facts as it stores them.
  virtual FileEntry describe() const = 0;
  // A live file: its places on the volume, its header and its length, into
  // `entry`. Faults are reported through the volume's events. Afterwards
  // the volume's reader() reads this file.
  virtual FactsOutcome open(FileEntry& entry) = 0;
  // A deleted file: its facts under the name it had, and what can still be
  // recovered of it, read quietly (a deleted file's damage is no fault of
  // the volume). Where its data can be followed, reader() reads it.
  virtual DeletedFileRecovery recover(FileEntry& entry) = 0;
  // An extended file's resource fork, once open() has given its data fork:
  // its facts into `entry`; afterwards reader() reads it.
  virtual FactsOutcome openResourceFork(FileEntry& entry) {
    (void)entry;
    return FactsOutcome::Empty;
  }

 protected:
  ~VolumeEntry() = default;
};

// What to do with one entry; false stops the walk with failure.
using VolumeEntryStep = FunctionRef<bool(VolumeEntry&)>;

// How a DOS catalog is read: as the program always has (every entry of
// every catalog sector; a track/sector list's offset places its pairs), or
// as DOS itself reads it (the catalog ends at the first entry never used,
// dividers are entries of their own, lists are read in chain order).
enum class CatalogRules : std::uint8_t { Original, AsDosReads };

// A file system found on an image: what it is, its entries in directory
// order, a reader for each file and its health. Opened by openVolume()
// (fs/open_volume.h), which asks each file system in turn.
class Volume {
 public:
  virtual ~Volume() = default;
  // "DOS 3.3", "DOS 3.2".
  virtual std::string_view fileSystemName() const = 0;
  virtual Geometry geometry() const = 0;
  // Hands every entry of the directory, in order, to `step`: live, deleted
  // and unused ones alike. False when the directory could not be read to its
  // end (the fault was reported) or `step` stopped it.
  virtual bool walk(VolumeEntryStep step) = 0;
  // The order of walk() on a volume with directories: each directory whole,
  // then its subdirectories (as a catalog lists them), or depth first, a
  // subdirectory's entries right after its own entry.
  enum class WalkOrder : std::uint8_t { DirectoryByDirectory, DepthFirst };
  virtual void setWalkOrder(WalkOrder) {}
  // Whether deleted entries are wanted from walk() (DELETED). A volume that
  // must walk more of itself to find them may leave them out when not.
  virtual void setDeletedWanted(bool) {}
  // Whether files are read to the last block they have allocated, past
  // their end (KEEPTAIL); when not, a volume need not find where that is.
  virtual void setAllocatedBlocksWanted(bool) {}
  // Whether the run reads the files' data (it writes, checks or shows
  // them); when not, a volume whose data must be expanded first (an
  // archive) lists from its headers alone.
  virtual void setDataWanted(bool) {}
  // The rules a DOS catalog is read by; other file systems have one way.
  virtual void setCatalogRules(CatalogRules) {}
  // Reads the file last opened or recovered.
  virtual FileReader& reader() = 0;
  // The health check: the volume's usage map against what its files use,
  // its chains, its directory. Prints nothing.
  virtual HealthReport checkHealth() = 0;
};

}  // namespace brackwater
