#pragma once

#include <string>

namespace brackwater {

// What the command line says about writing files: the options the
// exporters and the output writer take, and nothing else.
struct OutputSettings {
  std::string imageName;   // DISKIMAGE: the library pair is named after it
  std::string namePrefix;  // NAMEPREFIX: put in front of every output file name

  bool dumpFiles = false;      // DUMPFILES: write the files, not just list them
  bool printShop = false;      // PRINTSHOP: collect Printshop pictures into the library pair
  bool hires = false;          // HIRES: write 8,192-byte binary files as .HIRES pictures
  bool dropHeader = false;     // DROPHEADER: leave out the 4-byte header of binary files
  bool keepTail = false;       // KEEPTAIL: write the bytes past the end of the file too
  bool convertText = false;    // CONVERTTEXT: clear bit 7 and turn CR into LF in text files
  bool textFilesOnly = false;  // TEXTFILESONLY: write text files only
  bool noComment = false;      // NOCOMMENT: no comment trailer after the data

  bool exportFiles = false;  // EXPORT: write each file in its readable form (DUMPFILES, no trailer)
  bool keepGoing = false;    // KEEPGOING: a failed entry does not end the walk
  bool showDeleted = false;  // DELETED: list deleted files, and recover them with DUMPFILES
  // KEEPTYPES: output names end in the file's type and aux type (#ttaaaa),
  // and what is written is the file as that type holds it.
  bool keepTypes = false;
  // The file's data as its file system holds it, as the commands write it:
  // a DOS binary file without its address and length, a BASIC program
  // without its length word, and a random-access text file with all its
  // records.
  bool plainData = false;

  // PRINTSHOP without EXPORT collects the pictures into the library pair;
  // with EXPORT they are pictures of their own.
  bool buildsLibraryPair() const { return printShop && !exportFiles; }

  // The Printshop library pair, named after the image: names and pictures.
  std::string nameFilePath;
  std::string dataFilePath;
};

}  // namespace brackwater
