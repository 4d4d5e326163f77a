// The statically linked build's zip reader: libzip comes only as a shared
// library, so this build reads no zip file and says so on every call.

#include "archive/zip/zip.h"

namespace brackwater::zip {
namespace {

Fault notAvailable() {
  return {Fault::Kind::NotAvailable,
          "this build reads no zip files (it is linked statically, and libzip comes only as a shared library)"};
}

}  // namespace

bool readsZipFiles() { return false; }

Listing listMembers(std::span<const std::uint8_t>) { return {.members = {}, .fault = notAvailable()}; }

MemberRead readMember(std::span<const std::uint8_t>, std::size_t, std::size_t) {
  return {.bytes = {}, .fault = notAvailable()};
}

}  // namespace brackwater::zip
