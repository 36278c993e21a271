// SHA-1, HMAC-SHA1 and CRC-32 for the `var` functions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

class CSha1 {
public:
    CSha1() { Reset(); }
    void Reset();
    void Update(std::span<const uint8_t> data);
    void Update(std::string_view data);
    std::array<uint8_t, 20> Finish();

private:
    void Block(const uint8_t* block);
    uint32_t m_state[5];
    uint64_t m_length = 0;
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

std::array<uint8_t, 20> Sha1(std::string_view data);
// RFC 2104 with SHA-1 (64-byte blocks; longer keys are hashed first).
std::array<uint8_t, 20> HmacSha1(std::string_view key, std::string_view message);

// zlib's CRC-32, continued from crc (0 to start).
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> data);

}  // namespace velmora
