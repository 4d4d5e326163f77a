#include "report/finding_text.h"

namespace brackwater {
namespace {

using Number = BoundedText<24>;

Number number(std::int64_t value) {
  Number text;
  text << Decimal{value};
  return text;
}

// The owner a finding names: a file by its name, the volume's own parts as
// the sentence needs them.
void wordOwner(WrappedSentence& sentence, const SectorOwner& who, const FileName& name) {
  switch (who.kind) {
    case OwnerKind::Catalog:
      sentence.words("the catalog");
      return;
    case OwnerKind::Vtoc:
      sentence.words("the VTOC");
      return;
    case OwnerKind::Dos:
      sentence.word("DOS");
      return;
    case OwnerKind::File:
    case OwnerKind::Nobody:
      sentence.name(name);
      return;
  }
}

// "Sector $11/3 is" or "Sectors $11/3 $11/4 are", with what comes between.
void sectorsSubject(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.word(finding.sectors.size() == 1 ? "Sector" : "Sectors").sectors(finding.sectors);
}
std::string_view isOrAre(const HealthFinding& finding) { return finding.sectors.size() == 1 ? "is" : "are"; }
std::string_view itOrThem(const HealthFinding& finding) {
  return finding.sectors.size() == 1 ? "it" : "them";
}

// The same with runs of sectors in a row as ranges: "Sectors $03/0-$05/F".
void sectorRunsSubject(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.word(finding.sectors.size() == 1 ? "Sector" : "Sectors");
  sentence.sectorRuns(finding.sectors, finding.sectorsPerTrack);
}

// A cross-link of more than two owners: "claimed by A, B, C, D and 7 more".
void wordManyClaimants(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.word(isOrAre(finding)).words("claimed by");
  std::size_t named = 2 + finding.moreOwners.size();
  std::int64_t unnamed = finding.claimants - static_cast<std::int64_t>(named);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0 && (i + 1 < named || unnamed > 0)) sentence.attach(",");
    if (i > 0 && i + 1 == named && unnamed == 0) sentence.word("and");
    if (i == 0) {
      wordOwner(sentence, finding.fileOwner, finding.file);
    } else if (i == 1) {
      wordOwner(sentence, finding.otherFileOwner, finding.otherFile);
    } else {
      wordOwner(sentence, finding.moreOwners[i - 2], finding.moreFiles[i - 2]);
    }
  }
  if (unnamed > 0) sentence.word("and").word(number(unnamed).view()).word("more");
  sentence.attach(";").words("a write to any of them changes the others.");
}
bool isLoop(const Fault& fault) {
  return fault.kind == FaultKind::ListLoops || fault.kind == FaultKind::CatalogLoops;
}

// ", which is off the disk;" and the like: why the chain cannot go on there.
void whyTheChainStops(WrappedSentence& sentence, const Fault& fault) {
  sentence.attach(",");
  switch (fault.kind) {
    case FaultKind::TrackOffTheDisk:
    case FaultKind::SectorOffTheDisk:
      sentence.words("which is off the disk;");
      break;
    case FaultKind::SectorUnreadable:
      sentence.words("which could not be read from the image (").attach(describe(fault.status)).attach(");");
      break;
    default:
      sentence.words("which the chain already passed:");
      break;
  }
}

void whereTheLinkLeads(WrappedSentence& sentence, const Fault& fault) {
  sentence.words(isLoop(fault) ? "links back to" : "links to").sector(fault.sector);
  whyTheChainStops(sentence, fault);
}

void wordListChainBroken(WrappedSentence& sentence, const HealthFinding& finding) {
  if (finding.list.isNone()) {
    sentence.words("The catalog entry of").name(finding.file).words("names its first track/sector list at");
    sentence.sector(finding.fault.sector);
    whyTheChainStops(sentence, finding.fault);
    sentence.words("the file cannot be read.");
    return;
  }
  sentence.words("The track/sector list at").sector(finding.list).word("of").name(finding.file);
  whereTheLinkLeads(sentence, finding.fault);
  sentence.words(isLoop(finding.fault) ? "the chain loops." : "the rest of the file cannot be read.");
}

void wordCatalogChainBroken(WrappedSentence& sentence, const HealthFinding& finding) {
  if (finding.list.isNone()) {
    sentence.words("The VTOC's link to the first catalog sector");
  } else {
    sentence.words("Catalog sector").sector(finding.list);
  }
  whereTheLinkLeads(sentence, finding.fault);
  if (isLoop(finding.fault)) {
    sentence.words("the chain loops, and DOS's CATALOG would never end.");
  } else {
    sentence.words(finding.list.isNone() ? "no entry can be read." : "the entries after it cannot be read.");
  }
}

void wordSentence(WrappedSentence& sentence, const HealthFinding& finding) {
  switch (finding.kind) {
    case FindingKind::UsedButMarkedFree:
      sectorsSubject(sentence, finding);
      sentence.words("used by");
      wordOwner(sentence, finding.fileOwner, finding.file);
      sentence.word(isOrAre(finding)).words("marked free in the VTOC; the next write may destroy");
      sentence.word(itOrThem(finding)).attach(".");
      return;
    case FindingKind::LostSectors:
      sectorRunsSubject(sentence, finding);
      sentence.word(isOrAre(finding))
          .words("marked in use in the VTOC, but no file, list, catalog sector or");
      sentence.words("DOS image holds").word(itOrThem(finding)).attach(";");
      sentence.words("DOS will never give").word(itOrThem(finding)).words("to a file.");
      return;
    case FindingKind::CrossLinked:
      if (finding.claimants > 2) {
        sectorRunsSubject(sentence, finding);
        wordManyClaimants(sentence, finding);
        return;
      }
      sectorsSubject(sentence, finding);
      sentence.word(isOrAre(finding)).words("claimed by both");
      wordOwner(sentence, finding.fileOwner, finding.file);
      sentence.word("and");
      wordOwner(sentence, finding.otherFileOwner, finding.otherFile);
      sentence.attach(";").words("a write to either changes the other.");
      return;
    case FindingKind::ListChainBroken:
      wordListChainBroken(sentence, finding);
      return;
    case FindingKind::CatalogChainBroken:
      wordCatalogChainBroken(sentence, finding);
      return;
    case FindingKind::ListOffsetWrong:
      sentence.words("The track/sector list at").sector(finding.list).word("of").name(finding.file);
      sentence.words("has sector offset").word(number(finding.offsetFound).view()).attach(";");
      sentence.words("its place in the chain gives").word(number(finding.offsetExpected).view()).attach(",");
      sentence.words("so the file's data from there would come out at the wrong place.");
      return;
    case FindingKind::EntryAfterNeverUsed:
      sentence.word("Entry").word(number(finding.entryIndex + 1).view()).words("of catalog sector");
      sentence.sector(finding.list).word("(").attach(trimmedFileName(finding.file)).attach(")");
      sentence.words("follows a never-used entry; DOS's CATALOG stops before it.");
      return;
    case FindingKind::UnreadableSectors:
      sectorsSubject(sentence, finding);
      sentence.words("could not be read from the image.");
      return;
  }
}

// How the summary counts each kind: by sectors where the finding is about
// sectors, by findings where it is about a chain, a list or an entry.
struct Tally {
  FindingKind kind;
  bool countsSectors;
  std::string_view one;
  std::string_view many;
};
constexpr Tally kTallies[] = {
    {FindingKind::UsedButMarkedFree, true, "sector used but marked free", "sectors used but marked free"},
    {FindingKind::LostSectors, true, "lost sector", "lost sectors"},
    {FindingKind::CrossLinked, true, "cross-linked sector", "cross-linked sectors"},
    {FindingKind::ListChainBroken, false, "broken list chain", "broken list chains"},
    {FindingKind::CatalogChainBroken, false, "broken catalog chain", "broken catalog chains"},
    {FindingKind::ListOffsetWrong, false, "list with a wrong offset", "lists with a wrong offset"},
    {FindingKind::EntryAfterNeverUsed, false, "entry after a never-used entry",
     "entries after a never-used entry"},
    {FindingKind::UnreadableSectors, true, "unreadable sector", "unreadable sectors"},
};

std::int64_t countOf(const HealthReport& report, const Tally& tally) {
  std::int64_t count = 0;
  for (const HealthFinding& finding : report.findings) {
    if (finding.kind != tally.kind) continue;
    count += tally.countsSectors ? static_cast<std::int64_t>(finding.sectors.size()) : 1;
  }
  return count;
}

}  // namespace

WrappedSentence& WrappedSentence::word(std::string_view text) {
  placePendingWord();
  pending_ << text;
  return *this;
}

WrappedSentence& WrappedSentence::words(std::string_view text) {
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    if (blank != 0) word(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return *this;
}

WrappedSentence& WrappedSentence::attach(std::string_view text) {
  pending_ << text;
  return *this;
}

WrappedSentence& WrappedSentence::sector(SectorRef ref) {
  BoundedText<8> text;
  text << '$' << TrackHex{ref.track} << '/' << Hex{ref.sector};
  return word(text.view());
}

WrappedSentence& WrappedSentence::sectors(const std::vector<SectorRef>& refs) {
  for (SectorRef ref : refs) sector(ref);
  return *this;
}

WrappedSentence& WrappedSentence::sectorRuns(const std::vector<SectorRef>& refs, int sectorsPerTrack) {
  auto follows = [sectorsPerTrack](SectorRef before, SectorRef after) {
    if (after.track == before.track) return after.sector == before.sector + 1;
    return after.track == before.track + 1 && after.sector == 0 && before.sector + 1 == sectorsPerTrack;
  };
  std::size_t start = 0;
  while (start < refs.size()) {
    std::size_t end = start + 1;
    while (end < refs.size() && follows(refs[end - 1], refs[end])) ++end;
    if (end - start >= kShortestRange) {
      sector(refs[start]).attach("-");
      BoundedText<8> last;
      last << '$' << TrackHex{refs[end - 1].track} << '/' << Hex{refs[end - 1].sector};
      attach(last.view());
    } else {
      for (std::size_t i = start; i < end; ++i) sector(refs[i]);
    }
    start = end;
  }
  return *this;
}

WrappedSentence& WrappedSentence::name(const FileName& name) { return word(trimmedFileName(name)); }

void WrappedSentence::finish() {
  placePendingWord();
  if (lineHasWords_) emit_(line_.view());
  line_.clear();
  lineHasWords_ = false;
}

void WrappedSentence::placePendingWord() {
  if (pending_.empty()) return;
  if (lineHasWords_ && line_.size() + 1 + pending_.size() > kFindingLineWidth) {
    emit_(line_.view());
    line_.clear();
    line_ << "  ";
  } else if (lineHasWords_) {
    line_ << ' ';
  }
  line_ << pending_.view();
  lineHasWords_ = true;
  pending_.clear();
}

std::string_view trimmedFileName(const FileName& name) {
  std::string_view shown = name.view();
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  return shown;
}

void wordFinding(const HealthFinding& finding, LineSink emit) {
  WrappedSentence sentence(emit);
  wordSentence(sentence, finding);
  sentence.finish();
}

void wordHealthSummary(const HealthReport& report, LineSink emit) {
  WrappedSentence sentence(emit);
  if (!report.problems()) {
    sentence.words("No problems found.");
    sentence.finish();
    return;
  }
  std::size_t problems = report.findings.size();
  sentence.word(number(static_cast<std::int64_t>(problems)).view())
      .word(problems == 1 ? "problem" : "problems");
  sentence.words("found:");
  bool first = true;
  for (const Tally& tally : kTallies) {
    std::int64_t count = countOf(report, tally);
    if (count == 0) continue;
    if (!first) sentence.attach(",");
    // The number stays on the line of the word it counts.
    std::string_view phrase = count == 1 ? tally.one : tally.many;
    std::size_t blank = phrase.find(' ');
    BoundedText<48> counted;
    counted << Decimal{count} << ' ' << phrase.substr(0, blank);
    sentence.word(counted.view());
    if (blank != std::string_view::npos) sentence.words(phrase.substr(blank + 1));
    first = false;
  }
  sentence.attach(".");
  sentence.finish();
}

void wordHealthReport(const HealthReport& report, LineSink emit) {
  for (const HealthFinding& finding : report.findings) wordFinding(finding, emit);
  wordHealthSummary(report, emit);
  WrappedSentence sentence(emit);
  sentence.word(number(report.freeSectors).view()).word(report.freeSectors == 1 ? "sector" : "sectors");
  sentence.word("free.");
  sentence.finish();
}

}  // namespace brackwater
