#pragma once

// zip archives (PKWARE's format), read from memory through libzip: the
// members in central-directory order, and any one member's bytes checked
// against its CRC-32. Nothing is written, nothing is printed: every failure
// is a fault value carrying libzip's own words where it gave some.
//
// A statically linked build has no libzip (it comes only as a shared
// library); there every call but hasSignature answers with a fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brackwater::zip {

// A local header "PK\3\4" at offset 0, or an empty archive's end record
// "PK\5\6" there.
bool hasSignature(std::span<const std::uint8_t> bytes);

// False in a build that reads no zip files (see above).
bool readsZipFiles();

struct Fault {
  enum class Kind : std::uint8_t {
    NotAvailable,  // this build reads no zip files
    NotZip,        // no end of central directory: not a zip archive at all
    Damaged,       // the archive or the member's stream does not hold together
    NoSuchMember,  // an index past the last member
    TooLarge,      // the member is (or says it is, or turns out) larger than the limit
    Encrypted,     // the member is encrypted; no password is ever given
    CrcMismatch,   // the member's bytes do not match its CRC-32
    Unsupported,   // a compression method libzip cannot expand
  };
  Kind kind = Kind::Damaged;
  std::string words;  // libzip's message, or this reader's own
};

struct Member {
  std::string name;      // as stored: '/' separates folders
  bool utf8 = false;     // the name is UTF-8 (marked so, or plain ASCII); otherwise code page 437
  std::uint64_t size = 0;            // uncompressed, as the central directory says
  std::uint64_t compressedSize = 0;  // as the central directory says
  std::uint16_t method = 0;          // the compression method's number
  std::string methodName;            // "stored", "deflate", "bzip2", ... or "method N"
  bool directory = false;            // the name ends in '/'
  bool encrypted = false;
};

struct Listing {
  std::vector<Member> members;  // in central-directory order
  std::optional<Fault> fault;   // set: `members` is empty
  bool ok() const { return !fault.has_value(); }
};

struct MemberRead {
  std::vector<std::uint8_t> bytes;  // the whole member, CRC checked
  std::optional<Fault> fault;       // set: `bytes` is empty
  bool ok() const { return !fault.has_value(); }
};

Listing listMembers(std::span<const std::uint8_t> bytes);

// The member's bytes, never more than `limit`: a member whose stated size
// passes it is refused before anything is allocated, and reading stops as
// soon as the output would pass it, whatever the sizes said.
MemberRead readMember(std::span<const std::uint8_t> bytes, std::size_t index, std::size_t limit);

// "stored", "deflate", ... for a method number; "method N" for one without a name.
std::string methodName(std::uint16_t method);

}  // namespace brackwater::zip
