/*
 * Computes SHA-1 over a byte stream and builds the one-shot Sha1 and HmacSha1 helpers on it;
 * CRC-32 is left to zlib. Update passes full 64-byte blocks to Block, which mixes them into
 * m_state, and keeps the remainder in m_buffer. Finish adds the padding through Update itself,
 * reads the digest from m_state and resets the object for the next message.
 */
#include "script/hash.h"

#include <cstring>

#include <zlib.h>

namespace velmora {

namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined for a 32-bit value.
uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

void CSha1::Reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_length = 0;
    m_buffered = 0;
}

void CSha1::Block(const uint8_t* block) {
    uint32_t w[80];
    // Words are read big-endian whatever the host's byte order: bytes 01 02 03 04 give 0x01020304.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t{block[i * 4]} << 24) | (uint32_t{block[i * 4 + 1]} << 16) | (uint32_t{block[i * 4 + 2]} << 8) |
               block[i * 4 + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

// Between calls m_buffered stays below 64. With 10 bytes held, 70 new ones complete the block with
// 54 and leave 16 buffered.
void CSha1::Update(std::span<const uint8_t> data) {
    m_length += data.size();
    size_t i = 0;
    if (m_buffered > 0) {
        const size_t n = std::min(data.size(), 64 - m_buffered);
        std::memcpy(m_buffer + m_buffered, data.data(), n);
        m_buffered += n;
        i = n;
        if (m_buffered < 64) return;
        Block(m_buffer);
        m_buffered = 0;
    }
    for (; i + 64 <= data.size(); i += 64) Block(data.data() + i);
    m_buffered = data.size() - i;
    if (m_buffered > 0) std::memcpy(m_buffer, data.data() + i, m_buffered);
}

void CSha1::Update(std::string_view data) {
    Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::array<uint8_t, 20> CSha1::Finish() {
    // Taken before padding, because the Update calls below also raise m_length.
    const uint64_t bits = m_length * 8;
    uint8_t pad[72] = {0x80};
    // Pads to 56 bytes modulo 64, leaving 8 for the bit length. With 3 bytes buffered this is 53;
    // with 60 it is 60, running into a second block. The largest case, 56 buffered, takes 64 of
    // the 72 bytes.
    const size_t padLength = (m_buffered < 56 ? 56 : 120) - m_buffered;
    Update(std::span<const uint8_t>(pad, padLength));
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // Completes the last block, so m_state is final when it is read below.
    Update(std::span<const uint8_t>(tail, 8));
    std::array<uint8_t, 20> digest;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<uint8_t>(m_state[i] >> (24 - 8 * j));
    Reset();
    return digest;
}

std::array<uint8_t, 20> Sha1(std::string_view data) {
    CSha1 sha;
    sha.Update(data);
    return sha.Finish();
}

std::array<uint8_t, 20> HmacSha1(std::string_view key, std::string_view message) {
    uint8_t block[64] = {};
    if (key.size() > 64) {
        const auto digest = Sha1(key);
        std::memcpy(block, digest.data(), digest.size());
    } else {
        // A key of exactly 64 bytes lands here and is used as it is; shorter ones keep the zeros
        // after them.
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t pad[64];
    CSha1 inner;
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    inner.Update(std::span<const uint8_t>(pad, 64));
    inner.Update(message);
    const auto innerDigest = inner.Finish();
    CSha1 outer;
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    outer.Update(std::span<const uint8_t>(pad, 64));
    outer.Update(std::span<const uint8_t>(innerDigest.data(), innerDigest.size()));
    return outer.Finish();
}

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> data) {
    // zlib takes lengths as uInt; feed it in pieces that fit.
    size_t offset = 0;
    while (offset < data.size()) {
        const size_t n = std::min<size_t>(data.size() - offset, 0x40000000);
        crc = static_cast<uint32_t>(::crc32(crc, data.data() + offset, static_cast<uInt>(n)));
        offset += n;
    }
    return crc;
}

}  // namespace velmora
