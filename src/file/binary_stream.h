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
        CMemoryInfo(int size, uint8_t* data, bool owns) : size_(size), data_(data), owns_(owns) {}
        ~CMemoryInfo() { Reset(); }
        CMemoryInfo(CMemoryInfo&& other) noexcept { *this = std::move(other); }
        CMemoryInfo& operator=(CMemoryInfo&& other) noexcept;
        CMemoryInfo(const CMemoryInfo&) = delete;
        CMemoryInfo& operator=(const CMemoryInfo&) = delete;

        void Reset();
        int size() const { return size_; }
        uint8_t* data() const { return data_; }
        bool owns() const { return owns_; }
        void set_size(int size) { size_ = size; }

    private:
        int size_ = 0;
        uint8_t* data_ = nullptr;
        bool owns_ = false;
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
    int Tell() const { return position_; }
    void Seek(int position) { position_ = position; }
    void Append(CBinaryStream& other, bool atFront);
    void Clear();

    // The readable block (after Flatten or Attach).
    const uint8_t* data() const { return flat_.data(); }
    int size() const { return flat_.size(); }
    // Total bytes written into chunks.
    int WrittenSize() const;

private:
    std::list<CMemoryInfo> chunks_;
    CMemoryInfo flat_;
    int position_ = 0;
    int last_used_ = 0;
    int last_free_ = 0;
};

}  // namespace velmora
