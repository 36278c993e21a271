#include "file/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

CBinaryStream::CMemoryInfo& CBinaryStream::CMemoryInfo::operator=(CMemoryInfo&& other) noexcept {
    if (this != &other) {
        Reset();
        size_ = other.size_;
        data_ = other.data_;
        owns_ = other.owns_;
        other.size_ = 0;
        other.data_ = nullptr;
        other.owns_ = false;
    }
    return *this;
}

void CBinaryStream::CMemoryInfo::Reset() {
    if (owns_) delete[] data_;
    data_ = nullptr;
    size_ = 0;
    owns_ = false;
}

void CBinaryStream::Write(const void* data, int size, bool ownChunk) {
    if (size <= 0) return;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    if (ownChunk) {
        if (!chunks_.empty()) chunks_.back().set_size(last_used_);
        auto* block = new uint8_t[static_cast<size_t>(size)];
        std::memcpy(block, src, static_cast<size_t>(size));
        chunks_.emplace_back(size, block, true);
        last_used_ = size;
        last_free_ = 0;
        position_ += size;
        return;
    }
    int left = size;
    while (left > 0) {
        if (last_free_ == 0) {
            if (!chunks_.empty()) chunks_.back().set_size(last_used_);
            int capacity = std::max({last_used_ * 2, left, 1024});
            chunks_.emplace_back(capacity, new uint8_t[static_cast<size_t>(capacity)], true);
            last_used_ = 0;
            last_free_ = capacity;
        }
        int n = std::min(left, last_free_);
        std::memcpy(chunks_.back().data() + last_used_, src, static_cast<size_t>(n));
        last_used_ += n;
        last_free_ -= n;
        src += n;
        left -= n;
    }
    position_ += size;
}

int CBinaryStream::WrittenSize() const {
    int total = 0;
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it)
        total += std::next(it) == chunks_.end() ? last_used_ : it->size();
    return total;
}

const uint8_t* CBinaryStream::Flatten() {
    if (chunks_.empty()) return nullptr;
    chunks_.back().set_size(last_used_);
    last_free_ = 0;
    int total = 0;
    for (const auto& c : chunks_) total += c.size();
    auto* block = new uint8_t[static_cast<size_t>(std::max(total, 1))];
    int at = 0;
    for (const auto& c : chunks_) {
        if (c.size() > 0) std::memcpy(block + at, c.data(), static_cast<size_t>(c.size()));
        at += c.size();
    }
    flat_ = CMemoryInfo(total, block, true);
    return flat_.data();
}

void CBinaryStream::Attach(const void* data, int size) {
    Clear();
    flat_ = CMemoryInfo(size, static_cast<uint8_t*>(const_cast<void*>(data)), false);
}

bool CBinaryStream::Read(void* buffer, int size) {
    if (size < 0 || position_ < 0 || position_ > flat_.size() || flat_.size() - position_ < size) return true;
    if (size > 0) std::memcpy(buffer, flat_.data() + position_, static_cast<size_t>(size));
    position_ += size;
    return false;
}

void CBinaryStream::Append(CBinaryStream& other, bool atFront) {
    if (other.chunks_.empty()) {
        other.Clear();
        return;
    }
    other.chunks_.back().set_size(other.last_used_);
    int added = other.WrittenSize();
    if (!chunks_.empty()) chunks_.back().set_size(last_used_);
    if (atFront) {
        if (chunks_.empty()) {
            last_used_ = other.chunks_.back().size();
            last_free_ = 0;
        }
        chunks_.splice(chunks_.begin(), other.chunks_);
    } else {
        chunks_.splice(chunks_.end(), other.chunks_);
        last_used_ = chunks_.back().size();
        last_free_ = 0;
    }
    position_ += added;
    other.Clear();
}

void CBinaryStream::Clear() {
    chunks_.clear();
    flat_.Reset();
    position_ = 0;
    last_used_ = 0;
    last_free_ = 0;
}

}  // namespace velmora
