/*
 * Narrows a write plan to what HIRES or PRINTSHOP mode takes, setting the length of every other
 * file to 0.
 */
#include "extract/picture_filters.h"

#include "extract/listing_line.h"

namespace brackwater {

void applyPictureFilters(WritePlan& plan, std::uint8_t typeByte, const RunSettings& settings) {
  if (settings.hires) {
    if (isBinaryFile(typeByte) && plan.writeLength == kHiresPictureLength) {
      plan.outputName << ".HIRES";
    } else {
      plan.writeLength = 0;
    }
  }
  if (settings.printShop) {
    if (!plan.skipHeader) {
      // An unskipped header comes off first, so 580 becomes 576 and is kept.
      plan.writeLength -= 4;
      plan.skipHeader = true;
    }
    if (plan.writeLength != kPrintshopShortPicture && plan.writeLength != kPrintshopLongPicture) {
      plan.writeLength = 0;
    }
  }
}

}  // namespace brackwater
