/*
 * Recognises an archive or disk-image wrapper by its leading bytes and unwraps it into one disk
 * image, a listing of files, or a refusal with words for the user. formatOf picks the reader. NuFX
 * and Binary II archives that hold files fill a listing that the Archives object keeps in files_,
 * and filesVolume later hands that listing over. NuFX forks are listed unexpanded and expanded one
 * at a time through a closure that shares the archive's bytes and one budget. Every name passes
 * through shownPart before a listing shows it, and damage is phrased to finish the sentences built
 * around it.
 */
#include "archive/archive.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "archive/binary2/binary2.h"
#include "archive/diskcopy/diskcopy.h"
#include "archive/nufx/nufx_archive.h"
#include "archive/zip/zip.h"
#include "host/bounded_text.h"

namespace brackwater {
namespace {

// Wraps text in double quotes, the way the messages below show file and member names.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

// Concatenates the parts in order, with nothing between them.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Gives '$' followed by the value as Message formats a Hex; the DiskCopy checksum notes use this
// form.
std::string hex32(std::uint32_t value) {
  Message text;
  text << '$' << Hex{value};
  return std::string(text.view());
}

// The last part of a path, which names a file whatever folders hold it.
std::string_view leafOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // With no '/' the whole path is the leaf, and a path ending in '/' gives an empty leaf.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name's part as it is shown: control characters, which a listing
// cannot show, as '?'; with `sevenBit` (names that should be ASCII) bit 7
// cleared first, as ProDOS shows a name.
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Checks only the shape of UTF-8. The lead byte's top bits give the length: 0xxxxxxx is one
    // byte, 110xxxxx two, 1110xxxx three and 11110xxx four. Each following byte must be 10xxxxxx.
    // Any other lead, or a sequence running past the end, fails. An empty string passes.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The most of a name shown or kept: a ProDOS or GS/OS name is 255 bytes at
// most, and whatever an archive claims is cut there, between characters.
constexpr std::size_t kLongestPart = 255;

std::string shownPart(std::string_view part, bool sevenBit) {
  // Text that is not valid UTF-8 is shown as seven-bit, so a high-bit byte such as 0xC1 comes out
  // as 'A' (0x41) rather than as a broken sequence.
  sevenBit = sevenBit || !validUtf8(part);
  // Over 255 bytes, the cut moves back while part[end], the first byte dropped, is a UTF-8
  // continuation byte, so no character is split. For example, 254 ASCII bytes followed by a
  // two-byte character keep 254 bytes. Seven-bit text is cut at exactly 255.
  if (part.size() > kLongestPart) {
    std::size_t end = kLongestPart;
    while (!sevenBit && end > 0 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80) --end;
    part = part.substr(0, end);
  }
  std::string shown(part);
  for (char& c : shown) {
    // Masking comes before the control test, so in seven-bit text 0x8D becomes 0x0D and then '?'.
    // In UTF-8 text, bytes of 0x80 and above are kept as they are.
    if (sevenBit) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// ---- NuFX.

std::string_view nufxCompression(std::uint16_t format) {
  // A format number that names no enumerator matches no case and falls through to "unknown".
  switch (static_cast<nufx::ThreadFormat>(format)) {
    case nufx::ThreadFormat::Uncompressed: return "uncompressed";
    case nufx::ThreadFormat::Squeeze: return "SQueeze";
    case nufx::ThreadFormat::Lzw1: return "LZW/1";
    case nufx::ThreadFormat::Lzw2: return "LZW/2";
    case nufx::ThreadFormat::Compress12: return "LZC/12";
    case nufx::ThreadFormat::Compress16: return "LZC/16";
    case nufx::ThreadFormat::Deflate: return "deflate";
    case nufx::ThreadFormat::Bzip2: return "bzip2";
  }
  return "unknown";
}

// Why a fork is not good, in words that follow "its data fork".
std::string forkProblem(const nufx::Archive& archive, std::size_t record, const nufx::Fork& fork) {
  using nufx::FaultKind;
  // A bad fork with no recorded fault is treated as CannotExpand.
  const FaultKind kind = fork.fault.value_or(FaultKind::CannotExpand);
  std::string said;
  std::uint16_t format = fork.format;
  // Scans the archive's faults for this record and kind. When several match, the last one's words
  // win, and for an unsupported format its format number replaces the fork's own.
  for (const nufx::Fault& fault : archive.faults) {
    if (fault.record == record && fault.kind == kind) {
      said = fault.problem;
      if (kind == FaultKind::FormatNotSupported) format = fault.format;
    }
  }
  switch (kind) {
    case FaultKind::CutShort: return "runs past the end of the archive";
    case FaultKind::HeaderCrcWrong: return "cannot be trusted: the record's header fails its CRC";
    case FaultKind::ForkTooLarge:
      // Shifting the byte limit right by 20 gives whole MiB.
      return "would expand past " + std::to_string(nufx::kExpandedLimit >> 20) + " MiB, the most an archive may";
    case FaultKind::FormatNotSupported:
      return "is compressed in thread format " + std::to_string(format) + ", which this program does not expand";
    case FaultKind::Lzw1CrcWrong: return "does not match the CRC LZW/1 keeps";
    case FaultKind::ThreadCrcWrong: return "does not match its thread's CRC";
    case FaultKind::DiskSizeAbsurd: return "claims a disk size no disk has";
    default: break;
  }
  // CannotExpand, and any kind not named above, ends here, with the fault's own words after a
  // colon when a matching fault had any.
  return "cannot be expanded" + (said.empty() ? std::string() : ": " + said);
}

// A fork's facts; its bytes when it was expanded (taken from `fork`).
ArchivedFork forkOf(const nufx::Archive& archive, std::size_t record, nufx::Fork& fork) {
  // Compression and sizes are filled in even for an absent fork. An absent fork returns here. A
  // deferred fork returns with eof taken from its length and good left unset. An expanded fork
  // ends with eof set to the size actually produced.
  ArchivedFork out;
  out.present = fork.present;
  out.compression = nufxCompression(fork.format);
  out.compressedSize = fork.compressedEof;
  out.eof = fork.threadEof;
  if (!fork.present) return out;
  if (fork.deferred) {
    out.deferred = true;
    out.eof = static_cast<std::uint32_t>(fork.length);
    return out;
  }
  out.good = fork.good;
  if (fork.good) {
    // The bytes are moved, so the nufx fork is empty afterwards and a second call would find none.
    out.bytes = std::move(fork.bytes);
    out.eof = static_cast<std::uint32_t>(out.bytes.size());
  } else {
    out.problem = forkProblem(archive, record, fork);
  }
  return out;
}

// An archive read with its forks deferred, kept for expanding them later.
struct NufxHeld {
  // The archive's raw bytes, kept because deferred forks are expanded from them.
  std::vector<std::uint8_t> bytes;
  nufx::Archive archive;
  // One budget, handed to expandDeferred on every later expansion from this archive.
  std::size_t budget = nufx::kExpandedLimit;
};

// Damage of the archive as a whole, in words that follow "The archive is
// damaged: ".
void nufxDamage(const nufx::Archive& archive, ArchivedFiles& files, std::vector<std::string>& notes,
                std::string_view fileName) {
  using nufx::FaultKind;
  // Only archive-wide fault kinds are phrased here. A master header CRC failure becomes a note
  // because reading goes on; the other kinds become damage phrases.
  for (const nufx::Fault& fault : archive.faults) {
    // Records are numbered from one, so index 0 is "record 1". A fault with no record gets an
    // empty string.
    const std::string record = fault.record ? "record " + std::to_string(*fault.record + 1) : std::string();
    switch (fault.kind) {
      case FaultKind::MasterCrcWrong:
        notes.push_back("The NuFX archive " + quoted(fileName) + "'s master header fails its CRC; it is read on.");
        break;
      case FaultKind::RecordSignatureMissing:
        files.damage.push_back("no record starts where " + record + " should; the records after it cannot be found");
        break;
      case FaultKind::RecordHeaderUntrusted:
        files.damage.push_back("the header of " + record +
                               " cannot be used; it and the records after it are not read");
        break;
      // Without a record, the cut falls inside the master header, before any record.
      case FaultKind::CutShort:
        files.damage.push_back(fault.record ? "it is cut short inside " + record + "; the records before it stand"
                                            : "it is cut short inside its master header");
        break;
      case FaultKind::FewerRecords:
        // statedRecords is the master header's count, and fault.count is how many records were
        // found before the end.
        files.damage.push_back("its master header counts " + std::to_string(archive.statedRecords) +
                               " records, but it ends after " + std::to_string(fault.count));
        break;
      default:
        break;  // a record's own: said when the record is read
    }
  }
}

// A refusal carries nothing but its format and one line for the user; callers may add notes to it.
ArchiveUnwrapping refusedWith(std::string format, std::string line) {
  ArchiveUnwrapping out;
  out.format = std::move(format);
  out.holds = ArchiveUnwrapping::Holds::Refused;
  out.refusal = std::move(line);
  return out;
}

ArchiveUnwrapping openNufx(std::vector<std::uint8_t> bytes, std::string_view fileName, ArchivedFiles& files) {
  // Read with every fork deferred: a listing expands nothing.
  std::optional<nufx::Archive> archive = nufx::readArchive(bytes, nufx::kExpandedLimit, false);
  ArchiveUnwrapping out;
  out.format = "NuFX";
  // A failed read is a refusal, and files is left as it was.
  if (!archive) return refusedWith("NuFX", "The file " + quoted(fileName) + " is no NuFX archive.");
  // An archive of one disk record (.sdk) is that disk.
  if (archive->records.size() == 1 && archive->records[0].isDisk) {
    nufx::Record& record = archive->records[0];
    // The disk is expanded at once with a fresh budget, because it is returned as the image rather
    // than listed.
    std::size_t budget = nufx::kExpandedLimit;
    nufx::expandDeferred(bytes, *archive, 0, record.disk, budget);
    if (!record.disk.good) {
      return refusedWith("NuFX", "The disk image in the NuFX archive " + quoted(fileName) + " cannot be read: it " +
                                     forkProblem(*archive, 0, record.disk) + ".");
    }
    out.holds = ArchiveUnwrapping::Holds::Disk;
    out.disk = std::move(record.disk.bytes);
    out.bareBlocks = true;
    out.diskName = record.path;
    std::vector<std::string> damage;
    // With no listing to carry them, the damage phrases are gathered into a throwaway listing and
    // then turned into whole notes.
    ArchivedFiles unused;
    nufxDamage(*archive, unused, out.notes, fileName);
    for (const std::string& words : unused.damage) {
      out.notes.push_back("The NuFX archive " + quoted(fileName) + " is damaged: " + words + ".");
    }
    return out;
  }
  // The listing is reset only here, when the archive is listed, so a refusal or a disk leaves any
  // earlier listing in place.
  files = {};
  files.format = "NuFX";
  files.name = std::string(leafOf(fileName));
  for (std::size_t i = 0; i < archive->records.size(); ++i) {
    nufx::Record& record = archive->records[i];
    ArchivedFile file;
    for (const std::string& part : record.pathParts) file.path.push_back(shownPart(part, false));
    // A record with no path parts is named by its one-based position, so the third record becomes
    // "record3".
    if (file.path.empty()) file.path.push_back("record" + std::to_string(i + 1));
    file.fileType = static_cast<std::uint8_t>(record.fileType);
    file.auxType = static_cast<std::uint16_t>(record.auxType);
    file.access = static_cast<std::uint8_t>(record.access);
    file.storageType = static_cast<std::uint8_t>(record.storageType);
    file.created = record.created;
    file.modified = record.modified;
    if (record.isDisk) {
      // A disk among files is written as the file of its blocks.
      file.data = forkOf(*archive, i, record.disk);
      file.storageType = 1;
    } else {
      file.data = forkOf(*archive, i, record.data);
      file.resource = forkOf(*archive, i, record.resource);
      // Every file record gets a data fork, even an empty one, while its resource fork stays as
      // the record has it.
      file.data.present = true;
    }
    // A fork read good from a record whose header fails its CRC is still marked bad, with the same
    // words forkProblem gives for HeaderCrcWrong.
    if (!record.headerCrcGood && file.data.good) {
      file.data.good = false;
      file.data.problem = "cannot be trusted: the record's header fails its CRC";
    }
    files.files.push_back(std::move(file));
  }
  // Damage is gathered after the reset above, which would otherwise clear files.damage.
  nufxDamage(*archive, files, out.notes, fileName);
  // The bytes and the parsed archive move into a shared holder, which the expand closure keeps
  // alive after this call returns.
  auto held = std::make_shared<NufxHeld>();
  held->bytes = std::move(bytes);
  held->archive = std::move(*archive);
  // The file index is also the record index, because exactly one file was pushed per record, in
  // order. A disk record ignores `resource` and expands its disk fork.
  files.expand = [held](std::size_t file, bool resource, ArchivedFork& fork) {
    nufx::Record& record = held->archive.records[file];
    nufx::Fork& source = record.isDisk ? record.disk : resource ? record.resource : record.data;
    nufx::expandDeferred(held->bytes, held->archive, file, source, held->budget);
    // The listed fork stops being deferred whatever the outcome; on failure, problem says why.
    fork.deferred = false;
    fork.good = source.good;
    if (source.good) {
      fork.bytes = std::move(source.bytes);
      fork.eof = static_cast<std::uint32_t>(fork.bytes.size());
    } else {
      fork.problem = forkProblem(held->archive, file, source);
    }
  };
  out.holds = ArchiveUnwrapping::Holds::Files;
  return out;
}

// ---- Binary II.

std::string binary2Problem(const binary2::Archive& archive, const binary2::Entry& entry) {
  // Notes are matched to the entry by header offset. The first note there of a listed kind decides
  // the words, and anything else gives "cannot be read".
  for (const binary2::Note& note : archive.notes) {
    if (note.offset != entry.headerOffset) continue;
    switch (note.kind) {
      case binary2::Note::Kind::SqueezeFailed: return "cannot be expanded from its SQueeze stream";
      case binary2::Note::Kind::Encrypted: return "is encrypted";
      case binary2::Note::Kind::TooLarge:
        return "would expand past " + std::to_string(binary2::kExpandedLimit >> 20) + " MiB, the most an archive may";
      default: break;
    }
  }
  return "cannot be read";
}

ArchiveUnwrapping openBinary2(std::span<const std::uint8_t> bytes, std::string_view fileName, ArchivedFiles& files) {
  binary2::Archive archive = binary2::readArchive(bytes);
  ArchiveUnwrapping out;
  out.format = "Binary II";
  // Only a sole image or archive whose data was read whole becomes the disk. It is named by the
  // leaf of its path, which has lost .QQ if it was squeezed. files is untouched on this path.
  if (archive.soleImageOrArchive && archive.entries[*archive.soleImageOrArchive].dataGood) {
    binary2::Entry& entry = archive.entries[*archive.soleImageOrArchive];
    out.holds = ArchiveUnwrapping::Holds::Disk;
    out.diskName = std::string(leafOf(entry.path));
    out.disk = std::move(entry.data);
    return out;
  }
  files = {};
  files.format = "Binary II";
  files.name = std::string(leafOf(fileName));
  for (const binary2::Entry& entry : archive.entries) {
    ArchivedFile file;
    std::string_view rest = entry.path;
    // The stored path is split on '/' and empty parts are dropped, so "A//B/" lists as A then B.
    // Parts are shown as seven-bit.
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      if (!part.empty()) file.path.push_back(shownPart(part, true));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    // An entry with no usable name is named by its one-based position among the listed files.
    if (file.path.empty()) file.path.push_back("entry" + std::to_string(files.files.size() + 1));
    file.directory = entry.directory;
    file.fileType = static_cast<std::uint8_t>(entry.fileType);
    file.auxType = static_cast<std::uint16_t>(entry.auxType);
    file.access = static_cast<std::uint8_t>(entry.access);
    file.storageType = static_cast<std::uint8_t>(entry.storageType);
    file.created = entry.created;
    file.modified = entry.modified;
    // Directories are listed with no data fork.
    file.data.present = !entry.directory;
    file.data.compression = entry.squeezed ? "SQueeze" : "uncompressed";
    // compressedSize is the stored length, so for a squeezed entry it is the squeezed size, while
    // eof below is the expanded size.
    file.data.compressedSize = entry.eof;
    file.data.good = entry.dataGood;
    if (entry.dataGood) {
      // Copied from the const entry of this call's local archive.
      file.data.bytes = entry.data;
      file.data.eof = static_cast<std::uint32_t>(entry.data.size());
    } else {
      file.data.problem = binary2Problem(archive, entry);
      // Unread data leaves eof at the stored length.
      file.data.eof = entry.eof;
    }
    files.files.push_back(std::move(file));
  }
  // Archive-wide notes become damage phrases, while an entry's own notes were worded through
  // binary2Problem. A long name is only a note, because the name is cut and the entry is still
  // read.
  for (const binary2::Note& note : archive.notes) {
    const std::string at = "offset " + std::to_string(note.offset);
    switch (note.kind) {
      case binary2::Note::Kind::HeaderCutShort:
        files.damage.push_back("it ends inside the header at " + at);
        break;
      case binary2::Note::Kind::NotAHeader:
        files.damage.push_back("no entry's header starts at " + at + "; the entries after it cannot be found");
        break;
      case binary2::Note::Kind::DataCutShort:
        files.damage.push_back("the data of " + quoted(shownPart(note.name, true)) +
                               " runs past its end; that entry is left out");
        break;
      case binary2::Note::Kind::FewerFilesThanSaid:
        files.damage.push_back("it ends while its last header promises " + std::to_string(note.filesMissing) +
                               " more files");
        break;
      case binary2::Note::Kind::NameTooLong:
        out.notes.push_back("The Binary II entry at " + at + " has a name longer than 64 characters; it is cut.");
        break;
      default:
        break;  // an entry's own: said when the entry is read
    }
  }
  out.holds = ArchiveUnwrapping::Holds::Files;
  return out;
}

// ---- DiskCopy 4.2.

ArchiveUnwrapping openDiskCopy(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  diskcopy::Image image = diskcopy::readImage(bytes);
  // Every outcome except Read is a refusal, quoting the sizes the image claims where they matter.
  switch (image.outcome) {
    case diskcopy::Image::Outcome::NotDiskCopy:
      return refusedWith("DiskCopy 4.2", "The file " + quoted(fileName) + " is no DiskCopy 4.2 image.");
    case diskcopy::Image::Outcome::SizesPastFile:
      return refusedWith("DiskCopy 4.2", "The DiskCopy 4.2 image " + quoted(fileName) + " claims " +
                                             std::to_string(image.dataSize) + " bytes of data and " +
                                             std::to_string(image.tagSize) + " of tags, more than the file holds.");
    case diskcopy::Image::Outcome::OtherDiskSize:
      return refusedWith("DiskCopy 4.2", "The DiskCopy 4.2 image " + quoted(fileName) + " holds " +
                                             std::to_string(image.dataSize) +
                                             " bytes of data, the size of no Apple II disk (400 KB, 800 KB or "
                                             "1,440 KB).");
    case diskcopy::Image::Outcome::Read:
      break;
  }
  ArchiveUnwrapping out;
  out.format = "DiskCopy 4.2";
  out.holds = ArchiveUnwrapping::Holds::Disk;
  out.bareBlocks = true;
  // The disk is named by the whole fileName as given, not its leaf.
  out.diskName = std::string(fileName);
  for (const diskcopy::Note& note : image.notes) {
    // Each checksum note is for either the data or the tags. A bad data sum still reads the
    // blocks; a bad tag sum means the tags are not used.
    const bool data = note.kind == diskcopy::Note::Kind::DataChecksumWrong;
    out.notes.push_back("The DiskCopy 4.2 image " + quoted(fileName) + "'s " + (data ? "data" : "tag") +
                        " checksum is " + hex32(note.stored) + ", but its " + (data ? "blocks" : "tags") +
                        " sum to " + hex32(note.computed) + "; " +
                        (data ? "they are read as they are." : "the tags are not used."));
  }
  out.disk = std::move(image.blocks);
  return out;
}

// ---- zip.

// The most a zip member may expand to: as much as a gzip file may.
constexpr std::size_t kZipMemberLimit = std::size_t{32} << 20;

// Members that hold nothing of the disks: folders, and what macOS adds.
bool incidental(const zip::Member& member) {
  // Directories, anything under a top-level __MACOSX/ folder, and a .DS_Store at any depth are not
  // counted as files.
  if (member.directory) return true;
  std::string_view name = member.name;
  if (name.starts_with("__MACOSX/")) return true;
  return leafOf(name) == ".DS_Store";
}

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it, never before
    // the first. So 1234567 gets commas before '2' and '5', giving "1,234,567", and 999 gets none.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

ArchiveUnwrapping openZip(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  zip::Listing listing = zip::listMembers(bytes);
  // A listing that cannot be read at all is refused with the zip reader's own words.
  if (!listing.ok()) {
    return refusedWith("zip", joined({"The zip file ", quoted(fileName), " cannot be read: ", listing.fault->words, "."}));
  }
  // Indices into listing.members of the members that count; readMember is later given the same
  // index.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < listing.members.size(); ++i) {
    if (!incidental(listing.members[i])) kept.push_back(i);
  }
  if (kept.empty()) return refusedWith("zip", joined({"The zip file ", quoted(fileName), " holds no files."}));
  // A run reads one disk image, so more than one counted member is refused, with a note per member
  // giving its shown name, size and method.
  if (kept.size() > 1) {
    ArchiveUnwrapping out =
        refusedWith("zip", joined({"The zip file ", quoted(fileName), " holds ", std::to_string(kept.size()),
                                   " files; a run reads one disk image: unzip them, and name each image in a run "
                                   "of its own."}));
    for (std::size_t index : kept) {
      const zip::Member& member = listing.members[index];
      // Names not flagged as UTF-8 are shown as seven-bit.
      out.notes.push_back(joined({"  ", shownPart(member.name, !member.utf8), ": ", withThousands(member.size), " bytes (", member.methodName, ")"}));
    }
    return out;
  }
  const zip::Member& member = listing.members[kept[0]];
  // The one counted member is expanded within kZipMemberLimit; a failed read is refused with the
  // reader's words.
  zip::MemberRead read = zip::readMember(bytes, kept[0], kZipMemberLimit);
  if (!read.ok()) {
    return refusedWith("zip", joined({"The member ", quoted(shownPart(member.name, !member.utf8)), " of the zip file ", quoted(fileName),
                                      " cannot be read: ", read.fault->words, "."}));
  }
  ArchiveUnwrapping out;
  out.format = "zip";
  out.holds = ArchiveUnwrapping::Holds::Disk;
  out.diskName = std::string(leafOf(member.name));
  out.disk = std::move(read.bytes);
  return out;
}

enum class Format : std::uint8_t { None, Zip, Nufx, Binary2, DiskCopy };

// Signatures are tried in a fixed order and the first match wins, so bytes that pass two tests are
// taken as the earlier format.
Format formatOf(std::span<const std::uint8_t> bytes) {
  if (zip::hasSignature(bytes)) return Format::Zip;
  if (nufx::locateArchive(bytes)) return Format::Nufx;
  if (binary2::hasSignature(bytes)) return Format::Binary2;
  if (diskcopy::hasHeader(bytes)) return Format::DiskCopy;
  return Format::None;
}

}  // namespace

// Decides by signature alone; nothing is parsed.
bool Archives::recognises(std::span<const std::uint8_t> bytes) const { return formatOf(bytes) != Format::None; }

// NuFX takes the bytes by move, because its listing expands forks from them later; the other
// readers only view them during this call. Only the NuFX and Binary II paths write files_, and
// only when they return a listing.
ArchiveUnwrapping Archives::unwrap(std::vector<std::uint8_t> bytes, std::string_view fileName) {
  switch (formatOf(bytes)) {
    case Format::Nufx: return openNufx(std::move(bytes), fileName, files_);
    case Format::Binary2: return openBinary2(bytes, fileName, files_);
    case Format::DiskCopy: return openDiskCopy(bytes, fileName);
    case Format::Zip: return openZip(bytes, fileName);
    case Format::None: break;
  }
  // Bytes that no reader recognises are refused with an empty format name.
  return refusedWith("", "The file " + quoted(fileName) + " is no archive this program reads.");
}

std::unique_ptr<Volume> Archives::filesVolume(VolumeEvents& events) {
  // files_ is moved out, so the listing filled by the last unwrap goes to one volume.
  return makeFilesVolume(std::move(files_), events);
}

}  // namespace brackwater
