#include "image/prodos_order.h"

#include <cstring>

#include "image/sector_order.h"

namespace brackwater {

void prodosTrackToDosOrder(const std::uint8_t* prodosTrack, std::uint8_t* dosTrack) {
  constexpr std::size_t kSectorBytes = 256;
  for (std::size_t sector = 0; sector < 16; ++sector) {
    std::memcpy(dosTrack + sector * kSectorBytes,
                prodosTrack + kProdosPositionOfDosSector[sector] * kSectorBytes, kSectorBytes);
  }
}

}  // namespace brackwater
