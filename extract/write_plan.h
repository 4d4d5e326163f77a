#pragma once

#include <cstdint>

#include "host/bounded_text.h"
#include "extract/output_settings.h"
#include "fs/file_entry.h"

namespace brackwater {

// The file type and aux type a name can end in under KEEPTYPES, in the form
// other Apple II tools read: '#', the type in two lower-case hexadecimal
// digits, the aux type in four, and 'r' for a resource fork.
using TypeTag = BoundedText<8>;
TypeTag typeTag(std::uint8_t fileType, std::uint16_t auxType, bool resourceFork);

// A name prefix of up to 255 characters, the folders of a path, a file name
// of up to 30, the ":deleted" or "#rsrc" mark, an extension such as ".HIRES",
// a "~N" that keeps it apart from an earlier file of the same name, and a
// type tag.
using OutputName = BoundedText<255 + kPathLength + 30 + 8 + 6 + 8 + TypeTag::kCapacity>;

// The form an exporter writes a file in.
enum class ExportForm : std::uint8_t {
  Copy,
  BasicListing,
  HostText,
  HiresPicture,
  PrintShopPicture,
  SuperHiresPicture,
  DoubleHiresPicture,
};

// What an exporter is to produce for one file.
struct WritePlan {
  OutputName outputName;         // host path of the output file
  std::int32_t writeLength = 0;  // bytes to write; 0 or less writes nothing
  std::int32_t skipBytes = 0;    // bytes of the first sector left out
  bool evenIfEmpty = false;      // a file without data is still written, empty
  ExportForm form = ExportForm::Copy;
  // The extension the exporter put after the name (".bas", ".HIRES") and
  // any type tag after that, whose length this is: a "~N" that keeps names
  // apart goes before them.
  std::uint8_t extensionLength = 0;
};

// Whether an output of this form holds the file's bytes as its type has
// them, and so may carry the type in its name. A listing, host text or a
// PNG is another kind of file than the one it was made from.
bool keepsFileType(ExportForm form);

// KEEPTYPES: the file's type tag after everything else of the name.
void appendTypeTag(const FileEntry& facts, WritePlan& plan);

// A host name that cannot be written as it is: one of blanks (empty) under
// EXPORT, or "." and "..", which name folders. Gives the name to write
// instead ("_", "__"), or nothing when the host name serves.
std::string_view substituteHostName(std::string_view hostName, const OutputSettings& settings);

// The plan of a plain copy: the file's true length (or every sector it spans
// under KEEPTAIL), less the 4-byte header of a binary file under DROPHEADER,
// under the prefixed host name. Under KEEPTYPES the copy is the file as its
// type holds it: a binary file without its header, a BASIC program without
// its length word.
WritePlan planCopy(const FileEntry& facts, const OutputSettings& settings);

}  // namespace brackwater
