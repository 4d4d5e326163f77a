#pragma once

#include "fs/volume_events.h"

namespace brackwater {

// Volume events that print nothing: for chains followed only to learn what
// they hold, such as a deleted file's lists, whose faults are no fault of the
// volume. The faults are kept for whoever wants to know why a read stopped.
class QuietVolumeEvents final : public VolumeEvents {
 public:
  bool wantsSteps() const override { return false; }
  void loadStep(LoadStep) override {}
  void loadFailed(LoadFailure, std::int64_t, std::string_view) override {}
  void containerNote(std::string_view) override {}
  void containerLoaded(std::string_view, std::string_view, int) override {}
  void sectorOrderChosen(std::string_view, std::string_view, int, int) override {}

  void fault(const Fault& fault) override {
    if (faultCount_++ == 0) firstFault_ = fault;
  }
  void volumeRead(const VolumeSummary&) override {}
  void step(const VolumeStep&) override {}

  int faultCount() const { return faultCount_; }
  // The first fault met; only meaningful once faultCount() is not 0.
  const Fault& firstFault() const { return firstFault_; }

 private:
  int faultCount_ = 0;
  Fault firstFault_{FaultKind::ListMissing};
};

}  // namespace brackwater
