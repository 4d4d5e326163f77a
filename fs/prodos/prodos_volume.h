#pragma once

// A ProDOS volume behind the file-system face: its tree read once when it
// is opened, walked as a catalog lists it or depth first, each file read
// through its index when it is first needed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/deleted.h"
#include "fs/prodos/tree.h"
#include "fs/prodos/usage.h"
#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/block_image.h"
#include "image/disk_image.h"

namespace brackwater {

// Reads one fork of a ProDOS file, its blocks gathered when first asked for.
class ProdosFileReader final : public FileReader {
 public:
  ProdosFileReader(const prodos::BlockSource& source, VolumeEvents& events) : source_(source), events_(events) {}
  // The fork to read next: `length` bytes at least (its end of file, or
  // every block it has allocated).
  // `allocated`: every block the fork has allocated, not only end of file.
  void aim(const prodos::Tree& tree, std::size_t entry, bool resource, std::uint32_t length, bool allocated);
  // Bytes already read (a recovered deleted file) to hand out as they are.
  void hold(std::vector<std::uint8_t> bytes);
  int chunkSize() const override { return static_cast<int>(kBlockSize); }
  int chunkCount() const override;
  bool isHole(int) const override { return false; }
  bool hasHoles() const override { return false; }
  const std::uint8_t* chunk(int piece) override;

 private:
  bool load();
  const prodos::BlockSource& source_;
  VolumeEvents& events_;
  const prodos::Tree* tree_ = nullptr;
  std::size_t entry_ = 0;
  bool resource_ = false;
  bool allocated_ = false;
  std::uint32_t length_ = 0;
  enum class State : std::uint8_t { Aimed, Loaded, Failed } state_ = State::Aimed;
  std::vector<std::uint8_t> bytes_;
};

class ProdosVolume final : public Volume {
 public:
  ProdosVolume(std::unique_ptr<prodos::BlockSource> source, prodos::Tree tree, Geometry geometry,
               VolumeEvents& events);
  std::string_view fileSystemName() const override { return "ProDOS"; }
  Geometry geometry() const override { return geometry_; }
  void setWalkOrder(WalkOrder order) override { order_ = order; }
  void setDeletedWanted(bool wanted) override { deletedWanted_ = wanted; }
  void setAllocatedBlocksWanted(bool wanted) override { allocatedWanted_ = wanted; }
  bool walk(VolumeEntryStep step) override;
  FileReader& reader() override { return reader_; }
  HealthReport checkHealth() override;

  const prodos::Tree& tree() const { return tree_; }

  // A directory's path from the volume root and its host folders, each
  // name followed by '/'; both empty for the volume directory.
  struct Folder {
    std::string path;
    std::string hostPath;
  };
  // `entry` is a subdirectory entry, or -1 for the volume directory.
  const Folder& folderOf(std::int32_t entry) const {
    std::size_t slot = static_cast<std::size_t>(entry + 1);
    return slot < folders_.size() ? folders_[slot] : folders_[0];
  }
  std::uint32_t freeBlocks() const { return freeBlocks_; }

 private:
  class Entry;
  class DeletedSlot;
  // An entry of a directory as the walk hands it out: a live one (an index
  // into the tree's entries) or a deleted one (into deleted_).
  struct Slot {
    bool deleted = false;
    std::size_t index = 0;
  };
  bool walkDirectory(std::int32_t owner, VolumeEntryStep step);
  bool walkDepthFirst(std::int32_t owner, VolumeEntryStep step);
  bool visit(Slot slot, VolumeEntryStep step);
  const prodos::Usage& usage();
  void placeDeletedEntries();
  void reportDirectoryFaults();
  void showDirectoryBlocks(std::int32_t owner);
  std::string catalogPath(std::int32_t owner) const;

  std::unique_ptr<prodos::BlockSource> source_;
  prodos::Tree tree_;
  Geometry geometry_;
  VolumeEvents& events_;
  ProdosFileReader reader_;
  WalkOrder order_ = WalkOrder::DirectoryByDirectory;
  std::uint32_t freeBlocks_ = 0;
  bool directoriesWhole_ = true;
  bool deletedWanted_ = false;
  bool allocatedWanted_ = false;
  bool deletedPlaced_ = false;
  // The entries of each directory, in order: [0] the volume directory's,
  // [i + 1] those of subdirectory entry i.
  std::vector<std::vector<Slot>> children_;
  std::vector<Folder> folders_;  // [0] the volume directory, [i + 1] subdirectory entry i
  // The bitmap against the tree, worked out once when first needed.
  std::optional<prodos::Usage> usage_;
  std::vector<prodos::DeletedEntry> deleted_;
};

// The ProDOS volume on a 5.25-inch disk's image or in a block image; none
// when block 2 holds no volume directory. Says nothing when it finds none.
std::unique_ptr<ProdosVolume> openProdosVolume(const DiskImage& image, VolumeEvents& events);
std::unique_ptr<ProdosVolume> openProdosVolume(const BlockImage& image, VolumeEvents& events);
// Whether block 2 of the image holds a ProDOS volume directory.
bool holdsProdosVolume(const DiskImage& image);
bool holdsProdosVolume(const BlockImage& image);

}  // namespace brackwater
