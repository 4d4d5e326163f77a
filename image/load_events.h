#pragma once

#include <cstdint>
#include <string_view>

namespace brackwater {

// What loading an image reports: the steps a verbose run shows, and why a
// file could not be loaded.
enum class LoadStep : std::uint8_t { Opening, Reading };

enum class LoadFailure : std::uint8_t {
  CannotOpen,
  CannotSeekToEnd,
  CannotFindSize,
  CannotSeekToStart,
  WrongSize,      // no container of this size
  CannotRead,
  Refused,        // a container that is recognised but not read: `detail` says why
};

class LoadEvents {
 public:
  virtual ~LoadEvents() = default;
  virtual bool wantsSteps() const = 0;
  virtual void loadStep(LoadStep step) = 0;
  // `size` is the file's size where known; `detail` a sentence of the container's own.
  virtual void loadFailed(LoadFailure failure, std::int64_t size, std::string_view detail) = 0;
  // A remark about the container that does not stop the load.
  virtual void containerNote(std::string_view note) = 0;
  // After a load from a container other than a plain dump: what it was, and
  // how many sectors it could not give (-1: not counted).
  virtual void containerLoaded(std::string_view container, std::string_view order, int unreadableSectors) = 0;
  // The file (or what an outer layer held) is an archive, or a gzip stream
  // around one: `format` ("gzip", "NuFX", "Binary II", "DiskCopy 4.2",
  // "zip") of the file `fileName`, outermost first; `holdsFiles` for the
  // archive whose records are the volume read, rather than a disk image.
  virtual void layerOpened(std::string_view format, std::string_view fileName, bool holdsFiles) {
    (void)format;
    (void)fileName;
    (void)holdsFiles;
  }
  // After containerLoaded, in a run that wants the steps, when some sectors
  // were read only by passing over epilogues other than DE AA.
  virtual void sectorsReadLeniently(int /*sectors*/) {}
  // A 143,360-byte dump read in the order its catalog holds rather than the
  // one its name gives: the two orders, and the sound catalog entries of each.
  virtual void sectorOrderChosen(std::string_view namedOrder, std::string_view chosenOrder, int chosenEntries,
                                 int namedEntries) = 0;
};

}  // namespace brackwater
