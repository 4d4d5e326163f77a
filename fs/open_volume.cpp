#include "fs/open_volume.h"

#include "fs/dos/dos_volume.h"
#include "fs/dos/sector_order_judge.h"

namespace brackwater {
namespace {

// A 143,360-byte dump's order is the one its catalog holds best.
class CatalogOrderJudge final : public SectorOrderJudge {
 public:
  OrderComparison compare(const DiskImage& image) const override {
    OrderVerdict verdict = judgeSectorOrder(image);
    return {verdict.entriesAsHeld, verdict.entriesInOtherOrder};
  }
};

}  // namespace

const SectorOrderJudge& catalogOrderJudge() {
  static const CatalogOrderJudge judge;
  return judge;
}

std::unique_ptr<Volume> openVolume(const DiskImage& image, VolumeEvents& events) {
  if (holdsDosVolume(image, events)) return std::make_unique<DosVolume>(image, events);
  return nullptr;
}

}  // namespace brackwater
