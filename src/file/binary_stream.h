// In-memory byte stream: written in chunks, read from one flat block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

namespace velmora {

class CBinaryStream {
public:
    // One memory block; the bytes are freed with the descriptor only when owned.
    class CMemoryInfo {
    public:
        CMemoryInfo() = default;
        CMemoryInfo(int size, uint8_t* data, bool owns) : m_size(size), m_data(data), m_owns(owns) {}
        ~CMemoryInfo() { Reset(); }
        CMemoryInfo(CMemoryInfo&& other) noexcept { *this = std::move(other); }
        CMemoryInfo& operator=(CMemoryInfo&& other) noexcept;
        CMemoryInfo(const CMemoryInfo&) = delete;
        CMemoryInfo& operator=(const CMemoryInfo&) = delete;

        void Reset();
        int Size() const { return m_size; }
        uint8_t* Data() const { return m_data; }
        bool Owns() const { return m_owns; }
        void SetSize(int size) { m_size = size; }

    private:
        int m_size = 0;
        uint8_t* m_data = nullptr;
        bool m_owns = false;
    };

    CBinaryStream() = default;
    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;

    void Write(const void* data, int size, bool ownChunk = false);
    // Joins the written chunks into one readable block; null when nothing was
    // written.
    const uint8_t* Flatten();
    // Makes the caller's memory (not owned) the readable block.
    void Attach(const void* data, int size);
    // Copies size bytes; when fewer remain nothing is copied. True on failure.
    bool Read(void* buffer, int size);
    int Tell() const { return m_position; }
    void Seek(int position) { m_position = position; }
    void Append(CBinaryStream& other, bool atFront);
    void Clear();

    // The readable block (after Flatten or Attach).
    const uint8_t* Data() const { return m_flat.Data(); }
    int Size() const { return m_flat.Size(); }
    // Total bytes written into chunks.
    int WrittenSize() const;

private:
    std::list<CMemoryInfo> m_chunks;
    CMemoryInfo m_flat;
    int m_position = 0;
    int m_lastUsed = 0;
    int m_lastFree = 0;
};

}  // namespace velmora
