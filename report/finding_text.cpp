/*
 * Turns health findings into English sentences wrapped to kFindingLineWidth, and closes with a
 * summary that counts them by kind. WrappedSentence keeps the latest word pending and places it on
 * a line only when the next word comes or finish is called. As a result, attach can glue
 * punctuation to that word, and a line never breaks between a word and its comma. wordSentence
 * tries the block-volume kinds first and falls back to the sector kinds. wordHealthReport words
 * every finding, then the summary from kTallies, then the free count unless the report is for an
 * archive. Lines after the first of a sentence start with two blanks.
 */
#include "report/finding_text.h"

#include <algorithm>

namespace brackwater {
namespace {

using Number = BoundedText<24>;

// Twenty-four characters hold any int64 in decimal, sign included.
Number number(std::int64_t value) {
  Number text;
  text << Decimal{value};
  return text;
}

// The owner a finding names: a file by its name, the volume's own parts as
// the sentence needs them.
void wordOwner(WrappedSentence& sentence, const SectorOwner& who, const FileName& name) {
  // A File owner and a Nobody owner are both worded by the name the finding carries.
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
  // Each sector becomes its own word, so the list may wrap between any two.
  sentence.word(finding.sectors.size() == 1 ? "Sector" : "Sectors").sectors(finding.sectors);
}
std::string_view isOrAre(const HealthFinding& finding) { return finding.sectors.size() == 1 ? "is" : "are"; }
std::string_view itOrThem(const HealthFinding& finding) {
  return finding.sectors.size() == 1 ? "it" : "them";
}

// The same with runs of sectors in a row as ranges: "Sectors $03/0-$05/F".
void sectorRunsSubject(WrappedSentence& sentence, const HealthFinding& finding) {
  // Same as sectorsSubject, but consecutive sectors collapse into ranges through sectorRuns.
  sentence.word(finding.sectors.size() == 1 ? "Sector" : "Sectors");
  sentence.sectorRuns(finding.sectors, finding.sectorsPerTrack);
}

// A cross-link of more than two owners: "claimed by A, B, C, D and 7 more".
void wordManyClaimants(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.word(isOrAre(finding)).words("claimed by");
  // The first two owners plus moreOwners are named, and the remaining claimants are only counted.
  // For example, 11 claimants with two in moreOwners name four and leave 7: "A, B, C, D and 7
  // more". With 4 claimants the same four give "A, B, C and D".
  std::size_t named = 2 + finding.moreOwners.size();
  std::int64_t unnamed = finding.claimants - static_cast<std::int64_t>(named);
  for (std::size_t i = 0; i < named; ++i) {
    // A comma follows each name before the next one, except where "and" joins the last two. When
    // unnamed owners remain, the last name still gets its comma before "and 7 more".
    if (i > 0 && (i + 1 < named || unnamed > 0)) sentence.attach(",");
    if (i > 0 && i + 1 == named && unnamed == 0) sentence.word("and");
    if (i == 0) {
      wordOwner(sentence, finding.fileOwner, finding.file);
    } else if (i == 1) {
      wordOwner(sentence, finding.otherFileOwner, finding.otherFile);
    } else {
      // Owners from the third on come in step from moreOwners and moreFiles.
      wordOwner(sentence, finding.moreOwners[i - 2], finding.moreFiles[i - 2]);
    }
  }
  if (unnamed > 0) sentence.word("and").word(number(unnamed).view()).word("more");
  sentence.attach(";").words("a write to any of them changes the others.");
}
// Only the two loop kinds turn the wording into "links back to" and "the chain loops".
bool isLoop(const Fault& fault) {
  return fault.kind == FaultKind::ListLoops || fault.kind == FaultKind::CatalogLoops;
}

// ", which is off the disk;" and the like: why the chain cannot go on there.
void whyTheChainStops(WrappedSentence& sentence, const Fault& fault) {
  // Glued to the sector just written, giving "$12/3, which ...".
  sentence.attach(",");
  switch (fault.kind) {
    case FaultKind::TrackOffTheDisk:
    case FaultKind::SectorOffTheDisk:
      sentence.words("which is off the disk;");
      break;
    case FaultKind::SectorUnreadable:
      // The status text sits inside the parentheses with no blanks, and the semicolon sticks to
      // the closing one.
      sentence.words("which could not be read from the image (").attach(describe(fault.status)).attach(");");
      break;
    // Every other kind, the loops among them, is worded as a sector the chain already passed, and
    // the caller's next clause follows the colon.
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
  // With no list, the broken link is the catalog entry's own pointer to the first list, so the
  // whole file is lost.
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
    // With no list sector, the fault lies in the VTOC's link, so no entry at all can be read.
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

// ---- Volumes of blocks.

using BlockWord = BoundedText<16>;

// A block number as one word: '$' and its hex digits.
BlockWord blockWord(std::uint32_t block) {
  BlockWord text;
  text << '$' << BlockHex{block};
  return text;
}

// What holds blocks: a file or directory by its path, the volume's own parts
// as the sentence needs them.
void wordBlockOwner(WrappedSentence& sentence, const BlockOwner& owner) {
  switch (owner.kind) {
    case BlockOwner::Kind::Entry: sentence.path(owner.path); return;
    case BlockOwner::Kind::VolumeDirectory: sentence.words("the volume directory"); return;
    case BlockOwner::Kind::Bitmap: sentence.words("the volume bitmap"); return;
    case BlockOwner::Kind::Boot: sentence.words("the boot blocks"); return;
    case BlockOwner::Kind::Volume: sentence.words("the volume's own blocks"); return;
  }
}

// A directory: "the volume directory" or "directory SUB/DIR".
void wordDirectory(WrappedSentence& sentence, const HealthFinding& finding) {
  // Without a first owner of kind Entry the directory is taken to be the volume directory.
  if (finding.owners.empty() || finding.owners[0].kind != BlockOwner::Kind::Entry) {
    sentence.words("the volume directory");
    return;
  }
  sentence.word("directory").path(finding.owners[0].path);
}
void wordEntry(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.words("The entry of");
  if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
}

// Any count but 1 takes the plural wording, zero included.
bool manyBlocks(const HealthFinding& finding) { return finding.blockCount != 1; }

// "Block $0010 is" or "Blocks $0010-$0013 are".
void blocksSubject(WrappedSentence& sentence, const HealthFinding& finding) {
  if (!manyBlocks(finding)) {
    sentence.word("Block").word(blockWord(finding.block).view());
    return;
  }
  sentence.word("Blocks").word(blockWord(finding.block).view());
  // The range's end is block + count - 1, so block $10 with a count of 4 ends at $13. The range is
  // glued into a single word that never wraps inside.
  sentence.attach("-").attach(blockWord(finding.block + finding.blockCount - 1).view());
}
std::string_view blocksVerb(const HealthFinding& finding) { return manyBlocks(finding) ? "are" : "is"; }
std::string_view blocksPronoun(const HealthFinding& finding) { return manyBlocks(finding) ? "them" : "it"; }

void wordBlocksClaimedTwice(WrappedSentence& sentence, const HealthFinding& finding) {
  blocksSubject(sentence, finding);
  const std::vector<BlockOwner>& owners = finding.owners;
  // The "both" form is used only with at most two claimants and exactly two owners; any other mix
  // takes the list below.
  if (finding.claimants <= 2 && owners.size() == 2) {
    sentence.word(blocksVerb(finding)).words("claimed by both");
    wordBlockOwner(sentence, owners[0]);
    sentence.word("and");
    wordBlockOwner(sentence, owners[1]);
    sentence.attach(";").words("a write to either changes the other.");
    return;
  }
  sentence.word(blocksVerb(finding)).words("claimed by");
  // Clamped at zero, so a claimant count below the owners listed never prints a negative "more".
  const std::int64_t unnamed = std::max<std::int64_t>(0, finding.claimants - static_cast<std::int64_t>(owners.size()));
  for (std::size_t i = 0; i < owners.size(); ++i) {
    if (i > 0 && (i + 1 < owners.size() || unnamed > 0)) sentence.attach(",");
    if (i > 0 && i + 1 == owners.size() && unnamed == 0) sentence.word("and");
    wordBlockOwner(sentence, owners[i]);
  }
  if (unnamed > 0) sentence.word("and").word(number(unnamed).view()).word("more");
  sentence.attach(";").words("a write to any of them changes the others.");
}

// "Extent 2 of user1/NAME.TXT (its entry in directory block $0001)"
void extentOf(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.word("Extent").word(number(finding.extent).view()).word("of");
  if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
  // The block named here is the directory block holding the extent's entry, not a data block.
  sentence.words("(its entry in directory block").word(blockWord(finding.block).view()).attach(")");
}

// "The header of directory SUB in block $0007"
void headerOf(WrappedSentence& sentence, const HealthFinding& finding) {
  sentence.words("The header of");
  wordDirectory(sentence, finding);
  sentence.words("in block").word(blockWord(finding.block).view());
}

// The sentences of a volume of blocks; false for a finding of sectors.
bool wordBlockSentence(WrappedSentence& sentence, const HealthFinding& finding) {
  // Helpers that add a block number or a plain decimal as one word.
  auto block = [&](std::uint32_t value) { sentence.word(blockWord(value).view()); };
  auto count = [&](std::uint32_t value) { sentence.word(number(value).view()); };
  // Kinds not handled here reach the default and return false, which sends wordSentence on to the
  // sector kinds.
  switch (finding.kind) {
    case FindingKind::BlocksUsedButMarkedFree:
      blocksSubject(sentence, finding);
      if (!finding.owners.empty()) {
        sentence.words("used by");
        wordBlockOwner(sentence, finding.owners[0]);
      }
      sentence.word(blocksVerb(finding)).words("marked free in the volume bitmap; the next write may destroy");
      sentence.word(blocksPronoun(finding)).attach(".");
      return true;
    case FindingKind::BlocksLost:
      blocksSubject(sentence, finding);
      sentence.word(blocksVerb(finding)).words("marked in use in the volume bitmap, but no file, index block or");
      sentence.words("directory holds").word(blocksPronoun(finding)).attach(";");
      sentence.words("ProDOS will never give").word(blocksPronoun(finding)).words("to a file.");
      return true;
    case FindingKind::BlocksClaimedTwice:
      wordBlocksClaimedTwice(sentence, finding);
      return true;
    case FindingKind::BitmapUnreadable:
      sentence.word("Block");
      block(finding.block);
      sentence.words("of the volume bitmap could not be read from the image; which blocks it marks free is not");
      sentence.word("known.");
      return true;
    case FindingKind::BlockUnreadable:
      sentence.word("Block");
      block(finding.block);
      sentence.word("of");
      if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
      sentence.words("could not be read from the image.");
      return true;
    case FindingKind::DirectoryLinkOffVolume:
      sentence.words("The link in block");
      block(finding.block);
      sentence.word("of");
      wordDirectory(sentence, finding);
      sentence.words("leads to block");
      block(finding.found);
      sentence.attach(",").words("which is off the volume; the entries after it cannot be read.");
      return true;
    case FindingKind::DirectoryLoops:
      sentence.words("The chain of");
      wordDirectory(sentence, finding);
      sentence.words("reaches block");
      block(finding.block);
      sentence.words("a second time; the chain loops, and the entries from there on are not read.");
      return true;
    case FindingKind::PreviousLinkWrong:
      sentence.word("Block");
      block(finding.block);
      sentence.word("of");
      wordDirectory(sentence, finding);
      sentence.words("links back to block");
      block(finding.found);
      sentence.attach(";").words("the block before it in the chain is");
      block(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::NotADirectory:
      sentence.words("The key block");
      block(finding.block);
      sentence.word("of");
      wordDirectory(sentence, finding);
      sentence.words("holds no directory header; its entries cannot be read.");
      return true;
    case FindingKind::DirectoryLayoutWrong:
      headerOf(sentence, finding);
      sentence.words("gives entries of");
      count(finding.found);
      sentence.words("bytes,");
      count(finding.expected);
      // The found and expected values come from the header; the closing figures are fixed text.
      sentence.words("to a block; ProDOS's are 39 bytes, 13 to a block, so its entries cannot be read.");
      return true;
    case FindingKind::DirectoryTooDeep:
      sentence.word("The");
      wordDirectory(sentence, finding);
      sentence.words("(key block");
      block(finding.block);
      sentence.attach(")").words("lies deeper than any path can reach; its entries are not read.");
      return true;
    case FindingKind::FileCountWrong:
      headerOf(sentence, finding);
      sentence.word("counts");
      count(finding.found);
      // Only a count of exactly 1 takes "entry,"; zero reads "entries,".
      sentence.word(finding.found == 1 ? "entry," : "entries,").words("but the directory holds");
      count(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::ParentPointerWrong:
      headerOf(sentence, finding);
      sentence.words("names its entry's block as");
      block(finding.found);
      sentence.attach(";").words("the entry stands in block");
      block(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::ParentEntryNumberWrong:
      headerOf(sentence, finding);
      sentence.words("names its entry as entry");
      count(finding.found);
      sentence.words("of its block; it is entry");
      count(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::ParentEntryLengthWrong:
      headerOf(sentence, finding);
      sentence.words("gives the length of its parent directory's entries as");
      count(finding.found);
      sentence.attach(";").words("they are 39 bytes.");
      return true;
    case FindingKind::HeaderPointerWrong:
      wordEntry(sentence, finding);
      sentence.words("in block");
      block(finding.block);
      sentence.words("names its directory's key block as");
      block(finding.found);
      sentence.attach(";").words("it is");
      block(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::KeyBlockZero:
      wordEntry(sentence, finding);
      sentence.words("names no key block; the file cannot be read.");
      return true;
    case FindingKind::KeyBlockOffVolume:
      wordEntry(sentence, finding);
      sentence.words("names key block");
      block(finding.found);
      sentence.attach(",").words("which is off the volume; the file cannot be read.");
      return true;
    case FindingKind::PointerOffVolume:
      sentence.words("Index block");
      block(finding.block);
      sentence.word("of");
      if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
      sentence.words("names block");
      block(finding.found);
      sentence.attach(",").words("which is off the volume; that part of the file cannot be read.");
      return true;
    case FindingKind::UnknownStorageType: {
      wordEntry(sentence, finding);
      sentence.words("in block");
      block(finding.block);
      // Room for '$' and the hex digits of the storage type found.
      BoundedText<8> type;
      type << '$' << Hex{finding.found};
      sentence.words("has storage type").word(type.view());
      sentence.attach(",").words("which ProDOS does not know; the file cannot be read.");
      return true;
    }
    case FindingKind::ForkStorageTypeWrong: {
      sentence.words("The extended key block");
      block(finding.block);
      sentence.word("of");
      if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
      BoundedText<8> type;
      type << '$' << Hex{finding.found};
      sentence.words("gives a fork storage type").word(type.view());
      sentence.attach(",").words("which is no fork's; that fork cannot be read.");
      return true;
    }
    case FindingKind::MasterIndexTooLong:
      sentence.words("The master index block");
      block(finding.block);
      sentence.word("of");
      if (!finding.owners.empty()) wordBlockOwner(sentence, finding.owners[0]);
      sentence.words("names index blocks past the 128 a file can use; no end of file reaches them.");
      return true;
    case FindingKind::BlocksUsedWrong:
      wordEntry(sentence, finding);
      sentence.words("in block");
      block(finding.block);
      sentence.word("counts");
      count(finding.found);
      sentence.words(finding.found == 1 ? "block used," : "blocks used,").words("but its index reaches");
      count(finding.expected);
      sentence.attach(".");
      return true;
    case FindingKind::FileRunWrong:
      wordEntry(sentence, finding);
      sentence.words("gives the blocks from");
      block(finding.block);
      sentence.words("up to");
      block(finding.found);
      sentence.attach(",").words("which hold no block after the directory; the file cannot be read.");
      return true;
    case FindingKind::FilePastVolume:
      wordEntry(sentence, finding);
      sentence.words("gives the blocks from");
      block(finding.block);
      sentence.words("up to");
      block(finding.found);
      sentence.attach(",").words("past the volume's");
      count(finding.expected);
      sentence.words("blocks; the file cannot be read.");
      return true;
    case FindingKind::LastBlockBytesWrong:
      wordEntry(sentence, finding);
      sentence.words("counts");
      count(finding.found);
      sentence.words("bytes in its last block; 1 to 512 are sound.");
      return true;
    case FindingKind::EntryNameWrong:
      sentence.words("Entry");
      count(finding.expected);
      sentence.words("of the directory has a name of");
      count(finding.found);
      sentence.words("characters (1 to 15 are sound); it holds no file that can be read.");
      return true;
    case FindingKind::ExtentBlockOffVolume:
      extentOf(sentence, finding);
      sentence.words("names block");
      block(finding.found);
      sentence.attach(",").words("past the volume's");
      count(finding.expected);
      sentence.words("blocks; the records in it cannot be read.");
      return true;
    case FindingKind::ExtentRecordsWrong:
      extentOf(sentence, finding);
      sentence.word("counts");
      count(finding.found);
      // As with entries, only one record is singular.
      sentence.words(finding.found == 1 ? "record," : "records,").words("but its block map has room for");
      count(finding.expected);
      sentence.attach(";").words("the records without a block read as zeros.");
      return true;
    case FindingKind::ExtentRepeated:
      extentOf(sentence, finding);
      sentence.words("is given by two directory entries,");
      count(finding.found);
      sentence.word("and");
      count(finding.expected);
      sentence.attach(";").words("only the first is read.");
      return true;
    case FindingKind::ExtentMissing:
      extentOf(sentence, finding);
      // A found count of 1 means a single extent is missing; any other count words a run of
      // missing extents.
      sentence.words(finding.found == 1 ? "is missing, though a later extent is there; its"
                                        : "and the extents after it up to a later one are missing; their");
      sentence.words("records read as zeros.");
      return true;
    case FindingKind::ExtentPastDisk:
      extentOf(sentence, finding);
      sentence.words("lies past the 128 KB a file can reach on this disk; it is not read.");
      return true;
    default:
      return false;
  }
}

void wordSentence(WrappedSentence& sentence, const HealthFinding& finding) {
  // Block kinds are worded and finished here; only a false return reaches the sector kinds.
  if (wordBlockSentence(sentence, finding)) return;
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
      // More than two claimants take the range form and the list of owners; exactly two take
      // "both".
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
      // entryIndex counts from zero and the sentence counts from one, so index 0 reads "Entry 1".
      sentence.word("Entry").word(number(finding.entryIndex + 1).view()).words("of catalog sector");
      // The opening parenthesis is a word of its own, and the name and closing parenthesis are
      // glued to it: "(OLD NOTES)".
      sentence.sector(finding.list).word("(").attach(trimmedFileName(finding.file)).attach(")");
      sentence.words("follows a never-used entry; DOS's CATALOG stops before it.");
      return;
    case FindingKind::UnreadableSectors:
      sectorsSubject(sentence, finding);
      sentence.words("could not be read from the image.");
      return;
    // Any other kind adds no words, and finish then emits no line.
    default:
      return;
  }
}

// How the summary counts each kind: by sectors where the finding is about
// sectors, by findings where it is about a chain, a list or an entry.
struct Tally {
  FindingKind kind;
  bool countsSectors;  // or blocks, on a volume of blocks
  std::string_view one;
  std::string_view many;
};
// The table's order is the order in which the summary names its counts.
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
    {FindingKind::BlocksUsedButMarkedFree, true, "block used but marked free", "blocks used but marked free"},
    {FindingKind::BlocksLost, true, "lost block", "lost blocks"},
    {FindingKind::BlocksClaimedTwice, true, "block claimed twice", "blocks claimed twice"},
    {FindingKind::BitmapUnreadable, false, "unreadable bitmap block", "unreadable bitmap blocks"},
    {FindingKind::BlockUnreadable, false, "unreadable block", "unreadable blocks"},
    {FindingKind::DirectoryLinkOffVolume, false, "directory link off the volume",
     "directory links off the volume"},
    {FindingKind::DirectoryLoops, false, "looping directory chain", "looping directory chains"},
    {FindingKind::PreviousLinkWrong, false, "wrong directory back link", "wrong directory back links"},
    {FindingKind::NotADirectory, false, "directory without a header", "directories without a header"},
    {FindingKind::DirectoryLayoutWrong, false, "directory of unknown layout", "directories of unknown layout"},
    {FindingKind::DirectoryTooDeep, false, "directory too deep", "directories too deep"},
    {FindingKind::FileCountWrong, false, "wrong file count", "wrong file counts"},
    {FindingKind::ParentPointerWrong, false, "wrong parent pointer", "wrong parent pointers"},
    {FindingKind::ParentEntryNumberWrong, false, "wrong parent entry number", "wrong parent entry numbers"},
    {FindingKind::ParentEntryLengthWrong, false, "wrong parent entry length", "wrong parent entry lengths"},
    {FindingKind::HeaderPointerWrong, false, "wrong header pointer", "wrong header pointers"},
    {FindingKind::KeyBlockZero, false, "entry without a key block", "entries without a key block"},
    {FindingKind::KeyBlockOffVolume, false, "key block off the volume", "key blocks off the volume"},
    {FindingKind::PointerOffVolume, false, "index pointer off the volume", "index pointers off the volume"},
    {FindingKind::UnknownStorageType, false, "unknown storage type", "unknown storage types"},
    {FindingKind::ForkStorageTypeWrong, false, "wrong fork storage type", "wrong fork storage types"},
    {FindingKind::MasterIndexTooLong, false, "master index too long", "master indexes too long"},
    {FindingKind::BlocksUsedWrong, false, "wrong blocks-used count", "wrong blocks-used counts"},
    {FindingKind::FileRunWrong, false, "file with a wrong run of blocks", "files with a wrong run of blocks"},
    {FindingKind::FilePastVolume, false, "file past the volume", "files past the volume"},
    {FindingKind::LastBlockBytesWrong, false, "wrong last-block byte count", "wrong last-block byte counts"},
    {FindingKind::EntryNameWrong, false, "entry with a wrong name length", "entries with a wrong name length"},
    {FindingKind::ExtentBlockOffVolume, false, "extent block off the volume", "extent blocks off the volume"},
    {FindingKind::ExtentRecordsWrong, false, "wrong record count", "wrong record counts"},
    {FindingKind::ExtentRepeated, false, "repeated extent", "repeated extents"},
    {FindingKind::ExtentMissing, false, "missing extent", "missing extents"},
    {FindingKind::ExtentPastDisk, false, "extent past the disk", "extents past the disk"},
};

// Kinds that count sectors add each finding's size; the rest add one per finding. Two CrossLinked
// findings of 3 and 2 sectors count 5.
std::int64_t countOf(const HealthReport& report, const Tally& tally) {
  std::int64_t count = 0;
  for (const HealthFinding& finding : report.findings) {
    if (finding.kind != tally.kind) continue;
    if (!tally.countsSectors) {
      ++count;
    } else {
      // On a volume of blocks the blockCount is added instead of the length of the sector list.
      count += report.blockVolume ? std::int64_t{finding.blockCount} : static_cast<std::int64_t>(finding.sectors.size());
    }
  }
  return count;
}

}  // namespace

// The word pending before is placed first, so anything attached next sticks to this new word.
WrappedSentence& WrappedSentence::word(std::string_view text) {
  placePendingWord();
  pending_ << text;
  return *this;
}

WrappedSentence& WrappedSentence::words(std::string_view text) {
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    // A blank at the very front makes an empty piece, which is skipped; doubled or leading blanks
    // never add empty words.
    if (blank != 0) word(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return *this;
}

// Extends the pending word without placing it, so the wrap check weighs the word and its
// punctuation together.
WrappedSentence& WrappedSentence::attach(std::string_view text) {
  pending_ << text;
  return *this;
}

WrappedSentence& WrappedSentence::sector(SectorRef ref) {
  BoundedText<8> text;
  // Track and sector in hex, as "$12/A".
  text << '$' << TrackHex{ref.track} << '/' << Hex{ref.sector};
  return word(text.view());
}

WrappedSentence& WrappedSentence::sectors(const std::vector<SectorRef>& refs) {
  for (SectorRef ref : refs) sector(ref);
  return *this;
}

WrappedSentence& WrappedSentence::sectorRuns(const std::vector<SectorRef>& refs, int sectorsPerTrack) {
  // The next sector follows on the same track, or sector 0 of the next track follows the last
  // sector of a track: with 16 per track, $03/F then $04/0.
  auto follows = [sectorsPerTrack](SectorRef before, SectorRef after) {
    if (after.track == before.track) return after.sector == before.sector + 1;
    return after.track == before.track + 1 && after.sector == 0 && before.sector + 1 == sectorsPerTrack;
  };
  std::size_t start = 0;
  while (start < refs.size()) {
    std::size_t end = start + 1;
    while (end < refs.size() && follows(refs[end - 1], refs[end])) ++end;
    // Only runs of at least kShortestRange become a range; shorter runs are listed one sector per
    // word.
    if (end - start >= kShortestRange) {
      // The first sector becomes a word, and the dash and last sector are attached to it, so
      // "$03/0-$05/F" never splits across lines.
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

WrappedSentence& WrappedSentence::path(std::string_view text) {
  // Room for what sticks to the word after it (a comma, a semicolon).
  constexpr std::size_t kPiece = kFindingLineWidth - 8;
  bool first = true;
  while (text.size() > kPiece) {
    // Cuts just after the last '/' in the first kPiece characters. With no slash there, or only
    // one at the start, the cut is made at kPiece exactly.
    std::size_t cut = text.rfind('/', kPiece - 1);
    cut = cut == std::string_view::npos || cut == 0 ? kPiece : cut + 1;
    // Pieces after the first are glued, so a wrapped path continues with no blank inserted.
    glued(first, text.substr(0, cut));
    first = false;
    text.remove_prefix(cut);
  }
  glued(first, text);
  return *this;
}

void WrappedSentence::glued(bool first, std::string_view piece) {
  if (first) {
    word(piece);
    return;
  }
  // The previous piece goes onto the line first; this piece then waits, marked to be placed with
  // no blank.
  placePendingWord();
  pending_ << piece;
  pendingGlued_ = true;
}

WrappedSentence& WrappedSentence::name(const FileName& name) { return word(trimmedFileName(name)); }

void WrappedSentence::finish() {
  placePendingWord();
  // A sentence that placed no words emits nothing.
  if (lineHasWords_) emit_(line_.view());
  // The line is reset after emitting, so a second finish sends nothing twice.
  line_.clear();
  lineHasWords_ = false;
}

void WrappedSentence::placePendingWord() {
  if (pending_.empty()) return;
  // A glued piece takes no blank before it.
  const std::size_t blank = pendingGlued_ ? 0 : 1;
  // Wraps only when the line already holds words, so a single word wider than kFindingLineWidth is
  // still placed whole on a fresh line.
  if (lineHasWords_ && line_.size() + blank + pending_.size() > kFindingLineWidth) {
    emit_(line_.view());
    line_.clear();
    // Continuation lines begin with two blanks.
    line_ << "  ";
  } else if (lineHasWords_ && !pendingGlued_) {
    line_ << ' ';
  }
  line_ << pending_.view();
  lineHasWords_ = true;
  pendingGlued_ = false;
  pending_.clear();
}

// Trailing blanks of the shown name are dropped and inner blanks kept, so " MY  FILE " reads " MY
// FILE".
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
  // A report with no problems gets only this one sentence; the per-kind counts are skipped.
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
    // The comma is glued to the end of the previous count's phrase.
    if (!first) sentence.attach(",");
    // The number stays on the line of the word it counts.
    std::string_view phrase = count == 1 ? tally.one : tally.many;
    // The count and the phrase's first word form one word, so "3 lost" cannot be split. The rest
    // of the phrase, "sectors", follows as ordinary words.
    std::size_t blank = phrase.find(' ');
    BoundedText<48> counted;
    counted << Decimal{count} << ' ' << phrase.substr(0, blank);
    sentence.word(counted.view());
    if (blank != std::string_view::npos) sentence.words(phrase.substr(blank + 1));
    first = false;
  }
  // The full stop is glued to the last phrase.
  sentence.attach(".");
  sentence.finish();
}

void wordHealthReport(const HealthReport& report, LineSink emit) {
  // Every finding is emitted as its own sentence before the summary.
  for (const HealthFinding& finding : report.findings) wordFinding(finding, emit);
  wordHealthSummary(report, emit);
  // An archive gets no free-space line.
  if (report.archive) return;
  WrappedSentence sentence(emit);
  if (report.blockVolume) {
    // Only a count of exactly 1 takes the singular.
    sentence.word(number(report.freeBlocks).view()).word(report.freeBlocks == 1 ? "block" : "blocks");
  } else {
    sentence.word(number(report.freeSectors).view()).word(report.freeSectors == 1 ? "sector" : "sectors");
  }
  sentence.word("free.");
  sentence.finish();
}

}  // namespace brackwater
