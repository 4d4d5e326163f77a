// The libFuzzer entry point for zip archives: lists the members of the
// fuzzer's bytes, reads every one of them under a 1 MiB limit, and checks
// what the reader promises; a broken promise aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "archive/zip/zip.h"

namespace brackwater::fuzzing {
namespace {

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

constexpr std::size_t kLimit = std::size_t{1} << 20;

void archive(std::span<const std::uint8_t> bytes) {
  const zip::Listing listing = zip::listMembers(bytes);
  if (!listing.ok()) {
    require(listing.members.empty(), "a failed listing holds no members");
    require(!zip::readMember(bytes, 0, kLimit).ok(), "no member is read from what cannot be listed");
    return;
  }
  for (std::size_t i = 0; i < listing.members.size(); ++i) {
    const zip::Member& member = listing.members[i];
    const zip::MemberRead read = zip::readMember(bytes, i, kLimit);
    require(read.bytes.size() <= kLimit, "a member read stays within the limit");
    if (!read.ok()) {
      require(read.bytes.empty(), "a failed member hands on no bytes");
      continue;
    }
    require(!member.encrypted, "encrypted members are never read");
    require(read.bytes.size() == member.size, "a member read is as long as the directory says");
  }
  const zip::MemberRead past = zip::readMember(bytes, listing.members.size(), kLimit);
  require(!past.ok() && past.fault->kind == zip::Fault::Kind::NoSuchMember, "there is no member past the last");
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brackwater::fuzzing::archive(std::span<const std::uint8_t>(data, size));
  return 0;
}
