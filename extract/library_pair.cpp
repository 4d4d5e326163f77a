/*
 * Keeps the Printshop library pair whole on disk. The paths come from the image name, and both
 * files are built under temporary names beside them. At the end, either both temporaries move over
 * the pair's names or both are removed. A build whose name file never opened makes
 * placeLibraryPair delete the old pair instead.
 */
#include "extract/library_pair.h"

namespace brackwater {
NameRecord nameRecordOf(const FileName& catalogName) {
  NameRecord record;
  // Blanks pad shorter names so every record is 16 bytes: "APPLE" becomes APPLE followed by 11
  // blanks.
  record.fill(' ');
  std::string_view name = catalogName.view();
  for (std::size_t i = 0; i < record.size() && i < name.size(); ++i) record[i] = name[i];
  return record;
}

void deriveLibraryPairNames(OutputSettings& settings) {
  // Only the image's own name loses its extension: a '.' in a folder name
  // is no extension, so the pair never lands outside the image's folder.
  std::string stem = settings.imageName;
  std::size_t nameStart = stem.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t lastDot = stem.rfind('.');
  // For "disks/GAMES.DSK" the stem is "disks/GAMES". For "v1.2/GAMES", nameStart is 5 and the dot
  // at 2 lies before it, so the whole text is kept.
  if (lastDot != std::string::npos && lastDot >= nameStart) stem.resize(lastDot);
  settings.nameFilePath = stem + ".nam";
  settings.dataFilePath = stem + ".dat";
}

void removeLibraryPair(FileSystem& files, const OutputSettings& settings) {
  files.removeFile(settings.nameFilePath.c_str());
  files.removeFile(settings.dataFilePath.c_str());
}

bool startLibraryPair(FileSystem& files, const OutputSettings& settings, LibraryPairBuild& pair) {
  pair.nameFile = files.createBeside(settings.nameFilePath.c_str(), pair.nameTemporary);
  // The data file is tried only once the name file opened, so dataFile stays empty when the name
  // file failed.
  if (pair.nameFile) pair.dataFile = files.createBeside(settings.dataFilePath.c_str(), pair.dataTemporary);
  if (pair.dataFile) return true;
  // Only the data file failed, so the name temporary is closed and removed, leaving neither
  // behind.
  if (pair.nameFile) {
    pair.nameFile.reset();
    files.removeFile(pair.nameTemporary.c_str());
  }
  return false;
}

void discardLibraryPair(FileSystem& files, LibraryPairBuild& pair) {
  if (!pair.started()) return;
  pair.nameFile.reset();
  pair.dataFile.reset();
  files.removeFile(pair.nameTemporary.c_str());
  files.removeFile(pair.dataTemporary.c_str());
}

PairPlacing placeLibraryPair(FileSystem& files, const OutputSettings& settings, LibraryPairBuild& pair) {
  if (!pair.started()) {
    removeLibraryPair(files, settings);
    return PairPlacing::Removed;
  }
  bool nameStored = pair.nameFile->finish();
  bool dataStored = pair.dataFile->finish();
  PairPlacing outcome = PairPlacing::Placed;
  // The first step that fails picks the member named, and the moves run only after both files
  // flushed.
  if (!nameStored) {
    outcome = PairPlacing::NameFileFailed;
  } else if (!dataStored) {
    outcome = PairPlacing::DataFileFailed;
  } else if (!files.moveOver(pair.dataTemporary.c_str(), settings.dataFilePath.c_str())) {
    outcome = PairPlacing::DataFileFailed;
  } else if (!files.moveOver(pair.nameTemporary.c_str(), settings.nameFilePath.c_str())) {
    outcome = PairPlacing::NameFileFailed;
  }
  // A failure removes both temporaries. On success the resets only release streams whose files
  // already have their final names.
  if (outcome != PairPlacing::Placed) discardLibraryPair(files, pair);
  pair.nameFile.reset();
  pair.dataFile.reset();
  return outcome;
}

}  // namespace brackwater
