/*
 * Maps each ListingEnd to the short phrase used in messages; a value outside the enum falls
 * through the switch and gets "complete".
 */
#include "convert/basic_listing.h"

namespace brackwater {

std::string_view describeListingEnd(ListingEnd end) {
  switch (end) {
    case ListingEnd::kComplete:
      return "complete";
    case ListingEnd::kNoEndMarker:
      return "no end marker";
    case ListingEnd::kLineRunsPastData:
      return "line runs past the data";
    case ListingEnd::kLineHeadCutOff:
      return "line number cut off";
  }
  return "complete";
}

}  // namespace brackwater
