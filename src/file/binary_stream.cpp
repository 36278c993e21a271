/*
 * Collects written bytes in a list of chunks and joins them into one flat block for reading. Only
 * the last chunk may have spare room: m_lastUsed and m_lastFree describe it, and its own size is
 * set to the used part when another chunk follows or the stream is flattened. Writing and reading
 * share one position that Flatten does not rewind, so a reader must Seek back to 0 first, while
 * Attach starts there by itself.
 */
#include "file/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

CBinaryStream::CMemoryInfo& CBinaryStream::CMemoryInfo::operator=(CMemoryInfo&& other) noexcept {
    if (this != &other) {
        Reset();
        m_size = other.m_size;
        m_data = other.m_data;
        m_owns = other.m_owns;
        // The source gives up the block, so it is freed once.
        other.m_size = 0;
        other.m_data = nullptr;
        other.m_owns = false;
    }
    return *this;
}

void CBinaryStream::CMemoryInfo::Reset() {
    if (m_owns) delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_owns = false;
}

void CBinaryStream::Write(const void* data, int size, bool ownChunk) {
    if (size <= 0) return;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    if (ownChunk) {
        // Once another chunk follows, m_lastUsed no longer describes this one, so its size must
        // drop from capacity to bytes used.
        if (!m_chunks.empty()) m_chunks.back().SetSize(m_lastUsed);
        auto* block = new uint8_t[static_cast<size_t>(size)];
        std::memcpy(block, src, static_cast<size_t>(size));
        m_chunks.emplace_back(size, block, true);
        m_lastUsed = size;
        m_lastFree = 0;
        m_position += size;
        return;
    }
    int left = size;
    while (left > 0) {
        if (m_lastFree == 0) {
            if (!m_chunks.empty()) m_chunks.back().SetSize(m_lastUsed);
            // A write of 5000 bytes with 24 free in a 1024-byte chunk fills those 24, then
            // allocates max(2048, 4976, 1024) = 4976.
            int capacity = std::max({m_lastUsed * 2, left, 1024});
            m_chunks.emplace_back(capacity, new uint8_t[static_cast<size_t>(capacity)], true);
            m_lastUsed = 0;
            m_lastFree = capacity;
        }
        int n = std::min(left, m_lastFree);
        std::memcpy(m_chunks.back().Data() + m_lastUsed, src, static_cast<size_t>(n));
        m_lastUsed += n;
        m_lastFree -= n;
        src += n;
        left -= n;
    }
    m_position += size;
}

int CBinaryStream::WrittenSize() const {
    int total = 0;
    // The last chunk's own size may still be its capacity, so m_lastUsed is counted instead.
    for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it)
        total += std::next(it) == m_chunks.end() ? m_lastUsed : it->Size();
    return total;
}

const uint8_t* CBinaryStream::Flatten() {
    if (m_chunks.empty()) return nullptr;
    m_chunks.back().SetSize(m_lastUsed);
    // Closes the trimmed chunk, so a later Write opens a new one. The chunks are kept, and
    // flattening again joins them all but frees the earlier block, ending pointers into it.
    m_lastFree = 0;
    int total = 0;
    for (const auto& c : m_chunks) total += c.Size();
    auto* block = new uint8_t[static_cast<size_t>(std::max(total, 1))];
    int at = 0;
    for (const auto& c : m_chunks) {
        if (c.Size() > 0) std::memcpy(block + at, c.Data(), static_cast<size_t>(c.Size()));
        at += c.Size();
    }
    m_flat = CMemoryInfo(total, block, true);
    return m_flat.Data();
}

void CBinaryStream::Attach(const void* data, int size) {
    Clear();
    m_flat = CMemoryInfo(size, static_cast<uint8_t*>(const_cast<void*>(data)), false);
}

bool CBinaryStream::Read(void* buffer, int size) {
    // Comparing by subtraction avoids overflowing position plus size: at 90 of 100, reading 10
    // succeeds and 11 fails.
    if (size < 0 || m_position < 0 || m_position > m_flat.Size() || m_flat.Size() - m_position < size) return true;
    if (size > 0) std::memcpy(buffer, m_flat.Data() + m_position, static_cast<size_t>(size));
    m_position += size;
    return false;
}

void CBinaryStream::Append(CBinaryStream& other, bool atFront) {
    if (other.m_chunks.empty()) {
        other.Clear();
        return;
    }
    other.m_chunks.back().SetSize(other.m_lastUsed);
    // Counted before the splice, which moves the chunks without copying and leaves the other list
    // empty.
    int added = other.WrittenSize();
    if (!m_chunks.empty()) m_chunks.back().SetSize(m_lastUsed);
    if (atFront) {
        // Only an empty stream takes over the other's last chunk here; otherwise its own stays
        // last and keeps its free room.
        if (m_chunks.empty()) {
            m_lastUsed = other.m_chunks.back().Size();
            m_lastFree = 0;
        }
        m_chunks.splice(m_chunks.begin(), other.m_chunks);
    } else {
        m_chunks.splice(m_chunks.end(), other.m_chunks);
        m_lastUsed = m_chunks.back().Size();
        m_lastFree = 0;
    }
    m_position += added;
    other.Clear();
}

void CBinaryStream::Clear() {
    m_chunks.clear();
    m_flat.Reset();
    m_position = 0;
    m_lastUsed = 0;
    m_lastFree = 0;
}

}  // namespace velmora
