#pragma once

#include <string_view>
#include <vector>

#include "host/bounded_text.h"
#include "host/function_ref.h"
#include "fs/health_report.h"

namespace brackwater {

// Receives one line of text, without its line end.
using LineSink = FunctionRef<void(std::string_view)>;

// How wide the lines of a worded finding may be: a finding that names many
// sectors goes on over further lines, indented by two blanks.
inline constexpr std::size_t kFindingLineWidth = 79;

// A sentence put together word by word and cut into lines of at most
// kFindingLineWidth characters between words. A word is never split, so a
// file name with blanks in it stays on one line.
class WrappedSentence {
 public:
  explicit WrappedSentence(LineSink emit) : emit_(emit) {}

  // A word that stays whole, after a blank.
  WrappedSentence& word(std::string_view text);
  // Several words, cut at their blanks.
  WrappedSentence& words(std::string_view text);
  // Text that sticks to the word before it, as a full stop does.
  WrappedSentence& attach(std::string_view text);
  // A sector as the program names it: "$11/F".
  WrappedSentence& sector(SectorRef ref);
  WrappedSentence& sectors(const std::vector<SectorRef>& refs);
  // The same in disk order, with each run of kShortestRange or more sectors
  // in a row (across the end of a track too) as one range: "$03/0-$05/F".
  static constexpr std::size_t kShortestRange = 3;
  WrappedSentence& sectorRuns(const std::vector<SectorRef>& refs, int sectorsPerTrack);
  // A path: one word, or where it is longer than a line, cut after '/'
  // into words that each fit one.
  WrappedSentence& path(std::string_view text);
  // A file name without the blanks that pad it to 30 characters.
  WrappedSentence& name(const FileName& name);
  // Hands over the last line.
  void finish();

 private:
  void placePendingWord();
  // A piece of a path: a word of its own when `first`, else one that goes
  // on the piece before without a blank, or starts the next line.
  void glued(bool first, std::string_view piece);

  LineSink emit_;
  BoundedText<kFindingLineWidth> line_;
  BoundedText<kFindingLineWidth> pending_;  // the last word, with whatever sticks to it
  bool lineHasWords_ = false;
  bool pendingGlued_ = false;  // the pending word goes on the last one without a blank, where it fits
};

// The name as a sentence shows it: the listing's 30 characters without the
// blanks that pad them.
std::string_view trimmedFileName(const FileName& name);

// One finding of the health check as one or more lines.
void wordFinding(const HealthFinding& finding, LineSink emit);

// "No problems found." or how many there are, by kind: "2 problems found: 1
// sector used but marked free, 1 cross-linked sector."
void wordHealthSummary(const HealthReport& report, LineSink emit);

// The whole report: every finding, the summary, then how many sectors the
// VTOC's map marks free ("480 sectors free."), or on a volume of blocks how
// many blocks its bitmap marks free ("225 blocks free.").
void wordHealthReport(const HealthReport& report, LineSink emit);

}  // namespace brackwater
