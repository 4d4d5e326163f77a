#include "fs/open_volume.h"

#include "fs/cpm/cpm_volume.h"
#include "fs/dos/dos_volume.h"
#include "fs/dos/quiet_volume_events.h"
#include "fs/dos/sector_order_judge.h"
#include "fs/pascal/pascal_volume.h"
#include "fs/prodos/detection.h"
#include "fs/prodos/prodos_volume.h"

namespace brackwater {
namespace {

// A 143,360-byte dump's order is the one its catalog holds best; with no
// DOS catalog in either, the one that holds a ProDOS volume directory or
// a CP/M directory.
class CatalogOrderJudge final : public SectorOrderJudge {
 public:
  OrderComparison compare(const DiskImage& image) const override {
    OrderVerdict verdict = judgeSectorOrder(image);
    if (verdict.entriesAsHeld != 0 || verdict.entriesInOtherOrder != 0) {
      return {verdict.entriesAsHeld, verdict.entriesInOtherOrder};
    }
    if (holdsProdosVolume(image) || holdsPascalVolume(image)) return {1, 0};
    if (holdsCpmVolume(image)) return {1, 0};
    // The image's sectors as the other order would lay them out: block N
    // at N * 512 in the bytes held.
    std::span<const std::uint8_t> held(image.bytes(), kDiskImageSize);
    bool other = image.geometry() == kDos33Geometry &&
                 (prodos::volumeDirectoryOrders(held).prodosOrder ||
                  pascal::holdsVolumeEntry(held.subspan(2 * kBlockSize), 280) || holdsCpmVolumeInProdosOrder(held));
    return {0, other ? 1 : 0};
  }
};

class ProdosBlocksProbe final : public BlockVolumeProbe {
 public:
  bool holdsVolume(const BlockImage& image) const override {
    return holdsProdosVolume(image) || holdsPascalVolume(image);
  }
};

}  // namespace

const SectorOrderJudge& catalogOrderJudge() {
  static const CatalogOrderJudge judge;
  return judge;
}

const BlockVolumeProbe& blockVolumeProbe() {
  static const ProdosBlocksProbe probe;
  return probe;
}

std::unique_ptr<Volume> openVolume(const DiskImage& image, const BlockImage& blocks, VolumeEvents& events) {
  if (blocks.loaded()) {
    if (!holdsProdosVolume(blocks) && holdsPascalVolume(blocks)) return openPascalVolume(blocks, events);
    return openProdosVolume(blocks, events);
  }
  // A disk whose VTOC passes DOS's check is DOS's, as it always was; only a
  // run that names a hybrid's other volume looks for ProDOS on it too (on a
  // nibble image that costs decoding track 0).
  QuietVolumeEvents quiet;
  if (holdsDosVolume(image, quiet)) {
    holdsDosVolume(image, events);
    if (events.wantsOtherVolumes() && holdsProdosVolume(image)) events.otherVolumeFound("ProDOS");
    return std::make_unique<DosVolume>(image, events);
  }
  if (holdsProdosVolume(image)) return openProdosVolume(image, events);
  if (holdsPascalVolume(image)) return openPascalVolume(image, events);
  if (std::unique_ptr<Volume> cpm = openCpmVolume(image, events)) return cpm;
  // Neither: DOS's checks say what is wrong, as they always have.
  holdsDosVolume(image, events);
  return nullptr;
}

}  // namespace brackwater
