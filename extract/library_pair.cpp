#include "extract/library_pair.h"

namespace brackwater {
namespace {

void restoreLength(FileSystem& files, const std::string& path, std::optional<std::uint64_t> lengthBefore) {
  if (lengthBefore) {
    files.truncateFile(path.c_str(), *lengthBefore);
  } else {
    files.removeFile(path.c_str());
  }
}

}  // namespace

NameRecord nameRecordOf(const FileName& catalogName) {
  NameRecord record;
  record.fill(' ');
  std::string_view name = catalogName.view();
  for (std::size_t i = 0; i < record.size() && i < name.size(); ++i) record[i] = name[i];
  return record;
}

void deriveLibraryPairNames(RunSettings& settings) {
  // Only the image's own name loses its extension: a '.' in a folder name
  // is no extension, so the pair never lands outside the image's folder.
  std::string stem = settings.imageName;
  std::size_t nameStart = stem.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t lastDot = stem.rfind('.');
  if (lastDot != std::string::npos && lastDot >= nameStart) stem.resize(lastDot);
  settings.nameFilePath = stem + ".nam";
  settings.dataFilePath = stem + ".dat";
}

void removeLibraryPair(FileSystem& files, const RunSettings& settings) {
  files.removeFile(settings.nameFilePath.c_str());
  files.removeFile(settings.dataFilePath.c_str());
}

PairOpening openLibraryPair(FileSystem& files, const RunSettings& settings, const NameRecord& nameRecord,
                            LibraryPairPicture& picture) {
  const char* namePath = settings.nameFilePath.c_str();
  const char* dataPath = settings.dataFilePath.c_str();
  picture.nameFileLengthBefore = files.fileSize(namePath);
  picture.dataFileLengthBefore = files.fileSize(dataPath);
  std::unique_ptr<OutputFile> nameFile = files.openForWriting(namePath, WriteMode::Append);
  picture.dataFile = nameFile ? files.openForWriting(dataPath, WriteMode::Append) : nullptr;
  if (!picture.dataFile) {
    nameFile.reset();
    takeBackPicture(files, settings, picture);
    return PairOpening::CannotOpen;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(nameRecord.data());
  bool stored = nameFile->write(bytes, nameRecord.size()) == nameRecord.size();
  stored = nameFile->finish() && stored;
  nameFile.reset();
  if (!stored) {
    picture.dataFile.reset();
    takeBackPicture(files, settings, picture);
    return PairOpening::CannotStoreName;
  }
  return PairOpening::Opened;
}

void takeBackPicture(FileSystem& files, const RunSettings& settings, const LibraryPairPicture& picture) {
  restoreLength(files, settings.nameFilePath, picture.nameFileLengthBefore);
  restoreLength(files, settings.dataFilePath, picture.dataFileLengthBefore);
}

}  // namespace brackwater
