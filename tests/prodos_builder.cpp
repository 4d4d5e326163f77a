/*
 * Lays out ProDOS volume images in memory from a VolumeLayout, and offers functions that damage a
 * built image in place. buildVolume makes a one-shot Builder whose build() claims the boot blocks,
 * the volume directory chain from block 2 and the bitmap after it. It then walks the file tree
 * with placeEntries, which writes each entry and, through allocate and writeFork, takes that
 * entry's blocks in ascending order. Every block taken is marked in used_ and recorded in the
 * Placed stored under the entry's path, and the bitmap is written from used_ only after the walk.
 * The damage functions and destroy find entries and blocks through that placed map, so they work
 * on the BuiltVolume that build returned.
 */
#include "tests/prodos_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace brackwater::testing::prodos {

namespace {

// Block size in bytes; kEntry is the length of one directory entry and kPerBlock the entries per
// directory block, so 4 link bytes plus 13 × 39 = 511 bytes fit in one block.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kEntry = 0x27;
constexpr std::size_t kPerBlock = 13;

// Little-endian writes: put16 stores the low byte first, and put24 and put32 extend it to three
// and four bytes, so put32 of 0x12345678 lays down 78 56 34 12.
void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put24(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  at[2] = static_cast<std::uint8_t>(value >> 16);
}
void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

// The stored upper-case name and GS/OS's lower-case word for a spelling.
std::pair<std::string, std::uint16_t> storedName(const std::string& name) {
  // More than 15 characters would overflow the low nibble that entry[0] and the headers use for
  // the name length.
  if (name.empty() || name.size() > 15) throw std::invalid_argument("ProDOS name of 1-15 characters: " + name);
  std::string upper;
  std::uint16_t word = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Character i sets bit 0x4000 >> i, so the first character owns bit 14; for "Forked", the
    // lower-case letters at i = 1-5 give 0x3E00.
    if (std::islower(static_cast<unsigned char>(c))) word = static_cast<std::uint16_t>(word | (0x4000 >> i));
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // 0x8000 is added only when some letter was lower case, so "Forked" stores 0xBE00 and "HELLO"
  // stores 0.
  return {upper, word == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(word | 0x8000)};
}

class Builder {
 public:
  // Holds the layout by reference, so the layout must outlive the Builder. The image is sized once
  // here and never resized, which keeps the raw pointers from block() valid through build.
  explicit Builder(const VolumeLayout& layout) : layout_(layout) {
    // Block numbers are written as 16-bit words throughout, which sets the 65,535 ceiling.
    if (layout.totalBlocks < 7 || layout.totalBlocks > 65535) throw std::invalid_argument("total blocks 7-65535");
    built_.totalBlocks = layout.totalBlocks;
    built_.image.assign(std::size_t{layout.totalBlocks} * kBlock, 0);
    used_.assign(layout.totalBlocks, false);
  }

  // Call once only: built_ is moved out on return.
  BuiltVolume build() {
    used_[0] = used_[1] = true;
    // The volume directory takes at least volumeDirectoryBlocks blocks, and more when the
    // top-level entries plus the header need them; with the default 4 and no files, it takes
    // blocks 2-5.
    const std::size_t wanted = std::max<std::size_t>(layout_.volumeDirectoryBlocks, chainLength(layout_.files.size()));
    std::vector<std::uint16_t> chain;
    for (std::size_t i = 0; i < wanted; ++i) {
      const auto block = static_cast<std::uint16_t>(2 + i);
      used_[block] = true;
      chain.push_back(block);
    }
    link(chain);
    // Each bitmap block covers 512 × 8 = 4096 blocks, so 280 or 1600 blocks need one bitmap block
    // and 65,535 blocks need 16.
    const std::uint32_t bitmapBlocks = (layout_.totalBlocks + 4095) / 4096;
    built_.bitmapPointer = static_cast<std::uint16_t>(2 + wanted);
    for (std::uint32_t i = 0; i < bitmapBlocks; ++i) used_[built_.bitmapPointer + i] = true;
    // File blocks start right after the bitmap: on 280 blocks with four directory blocks, the
    // bitmap is block 6 and the first file block is 7.
    next_ = built_.bitmapPointer + bitmapBlocks;

    // The header fills slot 0 of the first directory block, after its 4 link bytes.
    std::uint8_t* header = built_.block(2) + 4;
    const auto [name, caseWord] = storedName(layout_.name);
    // High nibble 0xF marks the volume directory header; the low nibble holds the name length.
    header[0] = static_cast<std::uint8_t>(0xF0 | name.size());
    std::memcpy(header + 1, name.data(), name.size());
    put16(header + 0x16, caseWord);
    // Without a created stamp, the four date bytes stay zero.
    if (layout_.created) put32(header + 0x18, encodeStamp(*layout_.created));
    header[0x1E] = 0xC3;
    header[0x1F] = kEntry;
    header[0x20] = kPerBlock;
    put16(header + 0x23, built_.bitmapPointer);
    put16(header + 0x25, layout_.totalBlocks);
    // The volume directory is recorded under the empty path with keyBlock 2, which setFileCount
    // and destroy use to reach its header. It has no entry of its own, so entry("") throws.
    built_.placed[""] = Placed{0, 0, 2, chain};
    placeEntries(layout_.files, chain, "");

    // The bitmap is written last, from used_, so it matches every block placeEntries allocated; a
    // set bit means free.
    for (std::uint32_t block = 0; block < layout_.totalBlocks; ++block) setBitmapFree(built_, block, !used_[block]);
    return std::move(built_);
  }

 private:
  // Directory blocks needed for a count of entries, with the header counted as one slot: 12
  // entries fit in one block, while 13 need two.
  static std::size_t chainLength(std::size_t entries) { return (entries + 1 + kPerBlock - 1) / kPerBlock; }

  // Hands out the lowest unused block at or above next_. Because next_ only moves forward,
  // allocation stays in ascending order; throws when the volume runs out.
  std::uint16_t allocate() {
    while (next_ < layout_.totalBlocks && used_[next_]) ++next_;
    if (next_ >= layout_.totalBlocks) throw std::runtime_error("ProDOS volume full");
    used_[next_] = true;
    return static_cast<std::uint16_t>(next_);
  }

  // Writes each block's previous and next links into its first four bytes, with 0 at both ends of
  // the chain; for the chain 2,3,4,5, block 3 gets previous 2 and next 4.
  void link(const std::vector<std::uint16_t>& chain) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      std::uint8_t* block = built_.block(chain[i]);
      put16(block, i == 0 ? 0 : chain[i - 1]);
      put16(block + 2, i + 1 == chain.size() ? 0 : chain[i + 1]);
    }
  }

  // True when the bytes at this block position are all zero; a final short block is checked only
  // up to the end of the data.
  static bool allZero(const std::vector<std::uint8_t>& data, std::size_t position) {
    const std::size_t from = position * kBlock;
    const std::size_t to = std::min(data.size(), from + kBlock);
    return std::all_of(data.begin() + static_cast<std::ptrdiff_t>(from),
                       data.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == 0; });
  }

  // Result of writeFork: the storage type for the entry (1 seedling, 2 sapling, 3 tree), the key
  // block and the number of blocks taken.
  struct WrittenFork {
    std::uint8_t storageType = 1;
    std::uint16_t key = 0;
    std::uint16_t blocksUsed = 0;
  };

  // Writes a fork's blocks: seedling up to 512 bytes, sapling up to 128 KiB,
  // tree beyond.
  WrittenFork writeFork(const std::vector<std::uint8_t>& data, bool sparse, Placed& placed) {
    // Number of 512-byte block positions, at least 1, so an empty fork still gets a seedling key
    // block.
    const std::size_t positions = std::max<std::size_t>(1, (data.size() + kBlock - 1) / kBlock);
    WrittenFork fork;
    // take allocates a block and records it in placed.blocks and in the fork's count, so destroy
    // later frees exactly these blocks.
    auto take = [&] {
      const std::uint16_t block = allocate();
      placed.blocks.push_back(block);
      ++fork.blocksUsed;
      return block;
    };
    // Under sparse, an all-zero position takes no block and yields pointer 0, which leaves a hole;
    // a final partial block copies only the bytes that remain.
    auto writeData = [&](std::size_t position) -> std::uint16_t {
      if (sparse && allZero(data, position)) return 0;
      const std::uint16_t block = take();
      const std::size_t from = position * kBlock;
      std::memcpy(built_.block(block), data.data() + from, std::min(kBlock, data.size() - from));
      return block;
    };
    // A seedling's key block holds the data itself; sparse is not consulted here, so an all-zero
    // seedling still takes its block.
    if (positions == 1) {
      fork.key = take();
      if (!data.empty()) std::memcpy(built_.block(fork.key), data.data(), data.size());
      return fork;
    }
    // Fills one index block with up to 256 pointers, for positions first to first+255. Each data
    // block is allocated during the fill, so the index block precedes its data blocks.
    auto writeIndex = [&](std::uint16_t index, std::size_t first) {
      for (std::size_t i = 0; i < 256 && first + i < positions; ++i) {
        setIndexPointer(built_, index, i, writeData(first + i));
      }
    };
    // Up to 256 positions (128 KiB) fit in one index, making a sapling whose key block is that
    // index.
    if (positions <= 256) {
      fork.storageType = 2;
      fork.key = take();
      writeIndex(fork.key, 0);
      return fork;
    }
    // In a tree, the key block is the master index, and its slot m points to the index for
    // positions m×256 to m×256+255. For example, 300 positions give indexes in slots 0 and 1,
    // holding 256 and 44 data pointers.
    fork.storageType = 3;
    fork.key = take();
    for (std::size_t m = 0; m * 256 < positions; ++m) {
      // A group is skipped only under sparse and only when every position in it is zero; its
      // master slot then stays 0 and no index block is taken.
      bool empty = sparse;
      for (std::size_t p = m * 256; empty && p < std::min(positions, (m + 1) * 256); ++p) empty = allZero(data, p);
      if (empty) continue;
      const std::uint16_t index = take();
      setIndexPointer(built_, fork.key, m, index);
      writeIndex(index, m * 256);
    }
    return fork;
  }

  // Writes one directory's entries into chain, putting entry i in slot i+1 because slot 0 of the
  // first block is the header. Recurses into subdirectories, whose chains are allocated before
  // their children's blocks.
  void placeEntries(const std::vector<FileLayout>& files, const std::vector<std::uint16_t>& chain,
                    const std::string& prefix) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const FileLayout& file = files[i];
      // k / 13 picks the chain block and k % 13 the slot, so the thirteenth file (i = 12, k = 13)
      // opens the second block at slot 0.
      const std::size_t k = i + 1;
      const std::uint16_t where = chain[k / kPerBlock];
      std::uint8_t* entry = built_.block(where) + 4 + (k % kPerBlock) * kEntry;
      // Paths join names with '/' from the root; placed, entry and destroy look entries up by
      // these paths.
      const std::string path = prefix.empty() ? file.name : prefix + "/" + file.name;
      Placed placed{where, static_cast<std::uint8_t>(k % kPerBlock), 0, {}};
      const auto [name, caseWord] = storedName(file.name);
      std::uint8_t storage = 0;
      std::uint32_t eof = 0;
      std::uint16_t blocksUsed = 0;
      if (file.directory) {
        std::vector<std::uint16_t> own;
        // The chain is sized for the children plus the header, so a directory with no children
        // still takes one block.
        for (std::size_t n = 0; n < chainLength(file.children.size()); ++n) own.push_back(allocate());
        link(own);
        storage = 0xD;
        placed.keyBlock = own[0];
        placed.blocks = own;
        blocksUsed = static_cast<std::uint16_t>(own.size());
        eof = static_cast<std::uint32_t>(own.size() * kBlock);
        std::uint8_t* header = built_.block(own[0]) + 4;
        // High nibble 0xE marks a subdirectory header; the low nibble holds the name length.
        header[0] = static_cast<std::uint8_t>(0xE0 | name.size());
        std::memcpy(header + 1, name.data(), name.size());
        header[0x10] = 0x75;
        if (file.created) put32(header + 0x18, encodeStamp(*file.created));
        header[0x1E] = 0xC3;
        header[0x1F] = kEntry;
        header[0x20] = kPerBlock;
        // The child count is written here and written again by the recursive placeEntries at its
        // end.
        put16(header + 0x21, file.children.size());
        // These fields point back to the parent: the block holding this directory's entry, then
        // its slot counted from 1, then the entry length.
        put16(header + 0x23, where);
        header[0x25] = static_cast<std::uint8_t>(k % kPerBlock + 1);
        header[0x26] = kEntry;
        // A directory's Placed is stored before the recursion; a file's Placed is stored after its
        // entry is written below.
        built_.placed[path] = placed;
        placeEntries(file.children, own, path);
      } else if (file.resource) {
        // Extended file: the key block holds two fork descriptors, the data fork at offset 0 and
        // the resource fork at 0x100. Each descriptor has a storage type, key block, blocks used
        // and a 3-byte EOF.
        storage = 5;
        placed.keyBlock = allocate();
        placed.blocks.push_back(placed.keyBlock);
        std::uint8_t* key = built_.block(placed.keyBlock);
        blocksUsed = 1;
        // The data fork is written before the resource fork, so its blocks follow the extended key
        // block in placed.blocks, ahead of the resource fork's.
        for (auto [offset, bytes] : {std::pair{0u, &file.data}, std::pair{0x100u, &*file.resource}}) {
          const WrittenFork fork = writeFork(*bytes, file.sparse, placed);
          key[offset] = fork.storageType;
          put16(key + offset + 1, fork.key);
          put16(key + offset + 3, fork.blocksUsed);
          put24(key + offset + 5, static_cast<std::uint32_t>(bytes->size()));
          // blocksUsed totals the extended key block plus every block that both forks took.
          blocksUsed = static_cast<std::uint16_t>(blocksUsed + fork.blocksUsed);
        }
        // The entry's EOF covers only the extended key block; each fork's length lives in its
        // descriptor.
        eof = kBlock;
      } else {
        const WrittenFork fork = writeFork(file.data, file.sparse, placed);
        storage = fork.storageType;
        placed.keyBlock = fork.key;
        blocksUsed = fork.blocksUsed;
        eof = static_cast<std::uint32_t>(file.data.size());
      }
      // An explicit eof overrides the derived length, for entries whose EOF should disagree with
      // their blocks.
      if (file.eof) eof = *file.eof;
      // The high nibble holds the storage type (1-3, 5 or 0xD) and the low nibble the name length;
      // a three-letter tree gives 0x33.
      entry[0] = static_cast<std::uint8_t>(storage << 4 | name.size());
      std::memcpy(entry + 1, name.data(), name.size());
      // Directories get file type 0x0F and aux type 0, whatever the layout says.
      entry[0x10] = file.directory ? std::uint8_t{0x0F} : file.fileType;
      put16(entry + 0x11, placed.keyBlock);
      put16(entry + 0x13, blocksUsed);
      put24(entry + 0x15, eof);
      if (file.created) put32(entry + 0x18, encodeStamp(*file.created));
      put16(entry + 0x1C, caseWord);
      entry[0x1E] = file.access;
      put16(entry + 0x1F, file.directory ? 0 : file.auxType);
      if (file.modified) put32(entry + 0x21, encodeStamp(*file.modified));
      // Header pointer: the first block of the directory that holds this entry.
      put16(entry + 0x25, chain[0]);
      if (!file.directory) built_.placed[path] = placed;
    }
    // The header's entry count is written after all of the directory's entries are placed.
    std::uint8_t* header = built_.block(chain[0]) + 4;
    put16(header + 0x21, files.size());
  }

  const VolumeLayout& layout_;
  BuiltVolume built_;
  std::vector<bool> used_;
  std::uint32_t next_ = 0;
};

}  // namespace

// Throws for any block past totalBlocks, so damage functions given an off-volume number fail
// instead of writing outside the image.
std::uint8_t* BuiltVolume::block(std::uint32_t number) {
  if (number >= totalBlocks) throw std::out_of_range("block off the volume");
  return image.data() + std::size_t{number} * kBlock;
}

std::uint8_t* BuiltVolume::entry(const std::string& path) {
  const auto found = placed.find(path);
  // The empty path names the volume directory, which has a Placed record but no entry, so it
  // throws just like an unknown path.
  if (found == placed.end() || path.empty()) throw std::invalid_argument("no entry " + path);
  // Same offset arithmetic as placeEntries: 4 link bytes, then slot × 39.
  return block(found->second.entryBlock) + 4 + found->second.slot * kEntry;
}

// The Builder is a temporary, so the layout only has to live for this call.
BuiltVolume buildVolume(const VolumeLayout& layout) { return Builder(layout).build(); }

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> bytes(n);
  // Every byte is 1-251 and never 0, so a sparse fork gets holes only where a test zeroes bytes.
  // The i/512 × 13 term shifts each block: seed 1 gives 2 at byte 0 and 85 at byte 512.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 512 * 13 + seed) % 251 + 1);
  return bytes;
}

// Fills the fields most tests set; access, dates, eof, sparse and resource keep their defaults
// until assigned.
FileLayout file(const std::string& name, std::vector<std::uint8_t> data, std::uint8_t fileType, std::uint16_t auxType) {
  FileLayout layout;
  layout.name = name;
  layout.data = std::move(data);
  layout.fileType = fileType;
  layout.auxType = auxType;
  return layout;
}

FileLayout directory(const std::string& name, std::vector<FileLayout> children) {
  FileLayout layout;
  layout.name = name;
  layout.directory = true;
  layout.children = std::move(children);
  return layout;
}

VolumeLayout volume(const std::string& name, std::uint32_t totalBlocks, std::vector<FileLayout> files) {
  VolumeLayout layout;
  layout.name = name;
  layout.totalBlocks = totalBlocks;
  layout.files = std::move(files);
  return layout;
}

// Files enter the volume directory in the order listed, so their blocks follow in that same order.
VolumeLayout everyKindOfFile(std::uint32_t totalBlocks) {
  FileLayout seedling = file("HELLO", pattern(300, 1), 0xFC, 0x0801);
  seedling.modified = Stamp{2024, 2, 29, 23, 59};
  std::vector<std::uint8_t> sparseBytes = pattern(5000, 4);
  // Zeroes positions 0-1 here, and position 4 below, of a 10-position sapling, so with sparse set
  // those positions take no blocks.
  std::fill(sparseBytes.begin(), sparseBytes.begin() + 1024, 0);  // first two blocks: holes
  std::fill(sparseBytes.begin() + 2048, sparseBytes.begin() + 2560, 0);
  FileLayout sparse = file("SPARSE", sparseBytes, 0x04, 80);
  sparse.sparse = true;
  // A tree that fits a 140 KB volume: its first block and its last 1,000 bytes.
  std::vector<std::uint8_t> treeBytes(131073 + 1000, 0);
  // 132,073 bytes make 258 positions, past the 256 one index holds, so writeFork builds a tree.
  // With sparse set, only position 0 and positions 256-257 hold data, taking a master index, two
  // indexes and three data blocks.
  const std::vector<std::uint8_t> head = pattern(512, 3);
  const std::vector<std::uint8_t> tail = pattern(1000, 10);
  std::copy(head.begin(), head.end(), treeBytes.begin());
  std::copy(tail.begin(), tail.end(), treeBytes.end() - 1000);
  FileLayout tree = file("TREE", treeBytes, 0x00);
  tree.sparse = true;
  FileLayout locked = file("LOCKED", pattern(20, 5), 0x04);
  locked.access = 0x01;
  FileLayout forked = file("Forked", pattern(226, 6), 0xC8, 0x0001);
  // A resource fork makes Forked an extended file, with storage type 5.
  forked.resource = pattern(1000, 7);
  FileLayout deepest = file("DEEP.FILE", pattern(600, 8));
  deepest.created = Stamp{1999, 12, 31, 0, 0};
  // The directories nest as One/TWO/Three/DEEP.FILE, with X beside Three inside TWO.
  FileLayout one = directory("One", {directory("TWO", {directory("Three", {deepest}), file("X", pattern(1, 9))})});
  one.created = Stamp{2001, 1, 2, 3, 4};
  VolumeLayout layout = volume("Every.Kind", totalBlocks,
                           {seedling, file("Sapling.Bin", pattern(8192, 2), 0x06, 0x2000),
                            tree, sparse, one, file("EMPTY", {}, 0x04),
                            locked, forked});
  layout.created = Stamp{1989, 11, 15, 12, 34};
  return layout;
}

// The year counts from 1900 before 2000 and from 2000 on, in bits 9 and up of the date word, with
// month in bits 5-8 and day in bits 0-4. Minute and hour go in the next two bytes. For 2024-02-29
// 23:59, the date is (24<<9)|(2<<5)|29 = 0x305D.
std::uint32_t encodeStamp(const Stamp& stamp) {
  const int year = stamp.year >= 2000 ? stamp.year - 2000 : stamp.year - 1900;
  const auto date = static_cast<std::uint32_t>(year << 9 | stamp.month << 5 | stamp.day);
  return date | static_cast<std::uint32_t>(stamp.minute) << 16 | static_cast<std::uint32_t>(stamp.hour) << 24;
}

// Index blocks keep pointers' low bytes in the first half and high bytes in the second, so
// position must be 0-255. Pointer 5000 stores 0x88 at position and 0x13 at 256+position.
void setIndexPointer(BuiltVolume& volume, std::uint16_t indexBlock, std::size_t position, std::uint16_t pointer) {
  std::uint8_t* index = volume.block(indexBlock);
  index[position] = static_cast<std::uint8_t>(pointer);
  index[256 + position] = static_cast<std::uint8_t>(pointer >> 8);
}

// Overwrites the next-block link in bytes 2-3 of a directory block, the field that link() set.
void setNextLink(BuiltVolume& volume, std::uint16_t block, std::uint16_t next) { put16(volume.block(block) + 2, next); }

// The bit for block n is in bitmap block bitmapPointer + n/4096, at byte (n%4096)/8, most
// significant bit first. Block 7 is mask 0x01 of byte 0, and block 1500 is mask 0x08 of byte 187.
void setBitmapFree(BuiltVolume& volume, std::uint32_t block, bool free) {
  std::uint8_t* bitmap = volume.block(volume.bitmapPointer + block / 4096);
  const std::uint32_t bit = block % 4096;
  const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
  bitmap[bit / 8] = static_cast<std::uint8_t>(free ? bitmap[bit / 8] | mask : bitmap[bit / 8] & ~mask);
}

void setFileCount(BuiltVolume& volume, const std::string& directoryPath, std::uint16_t count) {
  // Reaches the header through the directory's key block; "" gives the volume directory's block 2.
  put16(volume.block(volume.placed.at(directoryPath).keyBlock) + 4 + 0x21, count);
}

void destroy(BuiltVolume& volume, const std::string& path) {
  // entry throws first for an unknown or empty path, so the placed.at lookups below find their
  // keys.
  std::uint8_t* entry = volume.entry(path);
  const std::uint8_t storage = entry[0] >> 4;
  entry[0] = 0;
  const std::size_t slash = path.rfind('/');
  // The parent is the path before its last '/': "SUB/C" counts down in SUB, and "A" counts down in
  // the volume directory.
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  std::uint8_t* count = volume.block(volume.placed.at(parent).keyBlock) + 4 + 0x21;
  put16(count, static_cast<std::uint32_t>(count[0] | count[1] << 8) - 1);
  const Placed& placed = volume.placed.at(path);
  // Frees each block the entry took, including a directory's chain and an extended file's key
  // block; storage types other than 2 and 3 get no swap.
  for (std::uint16_t block : placed.blocks) setBitmapFree(volume, block, true);
  if (storage == 2 || storage == 3) {
    // The key block is the (master) index; a tree's index blocks follow.
    std::uint8_t* key = volume.block(placed.keyBlock);
    std::swap_ranges(key, key + 256, key + 256);
  }
}

std::vector<std::uint8_t> toDosOrder(const std::vector<std::uint8_t>& blocks) {
  // The input is ProDOS block order, 280 × 512 bytes, read as 35 tracks of 16 sectors of 256
  // bytes.
  if (blocks.size() != 280 * kBlock) throw std::invalid_argument("a DOS-order disk holds 280 blocks");
  // ProDOS puts sector position p of a track (two per block) at physical
  // sector 2p (p < 8) or 2p - 15; DOS 3.3 keeps logical sector s at
  // physical sector kDosPhysical[s].
  constexpr int kDosPhysical[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
  int dosLogical[16] = {};
  // Inverts the table, so dosLogical[physical] is the DOS logical sector stored at that physical
  // sector.
  for (int s = 0; s < 16; ++s) dosLogical[kDosPhysical[s]] = s;
  std::vector<std::uint8_t> dump(blocks.size());
  for (std::size_t track = 0; track < 35; ++track) {
    for (int position = 0; position < 16; ++position) {
      // Half-block p of a track maps to physical sector 2p or 2p - 15; for p = 1, physical sector
      // 2 gives dosLogical[2] = 14, because kDosPhysical[14] is 2.
      const int physical = position < 8 ? 2 * position : 2 * position - 15;
      const std::size_t from = (track * 16 + static_cast<std::size_t>(position)) * 256;
      const std::size_t to = (track * 16 + static_cast<std::size_t>(dosLogical[physical])) * 256;
      std::memcpy(dump.data() + to, blocks.data() + from, 256);
    }
  }
  return dump;
}

}  // namespace brackwater::testing::prodos
