/*
 * Serves 512-byte blocks from one of three sources: a file read lazily into zeroed room, a kept
 * vector, or a viewed span. Each loader calls clear() first, so only one source is live at a time,
 * and block() reads from the file whenever one is held.
 */
#include "image/block_image.h"


namespace brackwater {

void BlockImage::readFrom(std::unique_ptr<InputFile> file, std::uint64_t offset, std::uint32_t blocks) {
  clear();
  room_ = ZeroedRoom(std::size_t{blocks} * kBlockSize);
  state_.assign(blocks, 0);
  file_ = std::move(file);
  offset_ = offset;
  blocks_ = blocks;
  loaded_ = true;
}

void BlockImage::holdBytes(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint32_t blocks) {
  clear();
  owned_ = std::move(bytes);
  std::span<const std::uint8_t> all(owned_);
  // viewBytes() clears owned_, so the vector is moved aside first; moving a vector keeps its
  // buffer, and the span over it still points at the bytes once they are moved back.
  std::vector<std::uint8_t> kept = std::move(owned_);
  viewBytes(all, offset, blocks);
  owned_ = std::move(kept);
}

void BlockImage::viewBytes(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t blocks) {
  clear();
  if (offset > bytes.size()) offset = bytes.size();
  // Only whole blocks count: 1,300 bytes from offset 200 leave 1,100, which is 2 blocks, and a
  // larger `blocks` is cut down to that.
  std::size_t whole = (bytes.size() - offset) / kBlockSize;
  view_ = bytes.subspan(offset);
  blocks_ = blocks < whole ? blocks : static_cast<std::uint32_t>(whole);
  loaded_ = true;
}

std::unique_ptr<InputFile> BlockImage::releaseFile() {
  std::unique_ptr<InputFile> file = std::move(file_);
  clear();
  return file;
}

void BlockImage::clear() {
  loaded_ = false;
  blocks_ = 0;
  file_.reset();
  offset_ = 0;
  room_ = ZeroedRoom();
  state_.clear();
  owned_.clear();
  view_ = {};
}

BlockImage::Lookup BlockImage::block(std::uint32_t number) const {
  if (number >= blocks_) return {};
  if (!file_) return {view_.data() + std::size_t{number} * kBlockSize, SectorAccess::Found};
  std::uint8_t* into = room_.data() + std::size_t{number} * kBlockSize;
  std::uint8_t& state = state_[number];
  // Each block is fetched once; a short read marks it 2, so later lookups answer Unreadable
  // without asking the file again.
  if (state == 0) {
    bool whole = file_->readAt(offset_ + std::uint64_t{number} * kBlockSize, into, kBlockSize) == kBlockSize;
    state = whole ? 1 : 2;
  }
  if (state == 2) return {nullptr, SectorAccess::Unreadable};
  return {into, SectorAccess::Found};
}

}  // namespace brackwater
