#pragma once

// The wording of the messages a run prints, shared by the text renderer and
// the JSON document so that both say exactly the same thing. Each function
// appends one message to `message`, without its line feed.

#include <cstdint>
#include <string_view>

#include "host/bounded_text.h"
#include "report/run_events.h"

namespace brackwater {

// A sector as the messages name it: two hexadecimal digits of track, a
// slash, the sector in hexadecimal ("11/F").
template <typename Text>
void appendSectorName(Text& text, SectorRef ref) {
  text << TrackHex{ref.track} << '/' << Hex{ref.sector};
}

// A catalog name as messages show it: without its trailing blanks.
std::string_view withoutTrailingBlanks(std::string_view name);

inline constexpr std::string_view kNoImageNameMessage = "Need a longer disk image file name.";

void wordLoadFailure(Message& message, LoadFailure failure, std::string_view imageName, std::int64_t size,
                     std::string_view detail);
// `entryName` is the catalog name of the entry being read, for the faults
// that name it.
void wordFault(Message& message, const Fault& fault, std::string_view entryName);
void wordInputRefused(Message& message, std::string_view what, std::string_view text, std::string_view limit);
void wordLibraryPairWouldReplaceImage(Message& message, std::string_view member, std::string_view imageName);
void wordOutputEvent(Message& message, OutputEvent event, std::string_view outputName);
void wordOutputRenamed(Message& message, std::string_view wanted, std::string_view given, RenameReason reason);
void wordListingStopped(Message& message, std::string_view outputName, std::string_view why,
                        std::size_t offset, int lines, int lastLineNumber);
void wordPictureDamaged(Message& message, std::string_view outputName, std::string_view why);
void wordFailureSummary(Message& message, int failedFiles, int files);
// Standard output lost text (a full disk, a closed descriptor): the one line
// said on standard error.
void wordLostStandardOutput(Message& message, std::string_view reason);

}  // namespace brackwater
