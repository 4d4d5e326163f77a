#include "extract/write_plan.h"

#include <cstring>

namespace brackwater {
namespace {

constexpr std::int32_t kBinaryHeaderLength = 4;
constexpr std::int32_t kBasicHeaderLength = 2;

// A text file ends at its first zero byte, or where its first hole begins.
bool findTextLength(const TrackSectorMap& map, const DiskImage& image, Console& console,
                    std::int32_t& length) {
  for (int position = 0; position < map.count(); ++position) {
    std::int32_t sectorStart = position * static_cast<std::int32_t>(kSectorSize);
    if (map.at(position).isNone()) {
      length = sectorStart;
      return true;
    }
    const Sector* sector = locateSector(image, console, map.at(position));
    if (sector == nullptr) return false;
    const void* zero = std::memchr(sector->data(), 0, kSectorSize);
    if (zero != nullptr) {
      length = sectorStart + static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - sector->data());
      return true;
    }
  }
  length = map.count() * static_cast<std::int32_t>(kSectorSize);
  return true;
}

}  // namespace

bool computeWritePlan(std::uint8_t typeByte, const HeaderWords& words, const TrackSectorMap& map,
                      const DiskImage& image, Console& console, const RunSettings& settings,
                      WritePlan& plan) {
  std::int32_t wholeSectors = map.count() * static_cast<std::int32_t>(kSectorSize);
  std::int32_t fileLength = wholeSectors;
  if (isBinaryFile(typeByte)) fileLength = words.second + kBinaryHeaderLength;
  if (isBasicFile(typeByte)) fileLength = words.first + kBasicHeaderLength;
  if (isTextFile(typeByte) && !findTextLength(map, image, console, fileLength)) return false;

  plan.outputName.clear();
  plan.writeLength = settings.keepTail ? wholeSectors : fileLength;
  plan.skipHeader = settings.dropHeader && isBinaryFile(typeByte);
  if (plan.skipHeader) plan.writeLength -= kBinaryHeaderLength;
  return true;
}

}  // namespace brackwater
