/*
 * Checks the SHA-1, HMAC-SHA-1 and CRC-32 functions against published test vectors and, for the
 * CRC, against zlib on random data. The SHA-1 and CRC tests also feed the same input in pieces,
 * since the result must not depend on where the input is cut. Digests are compared as lowercase
 * hex text.
 */
#include "script/hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace velmora {
namespace {

std::string Hex(const std::array<uint8_t, 20>& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        // High half first, so the byte 0x0b gives "0b" and a digest is 40 characters long.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(Sha1, Vectors) {
    EXPECT_EQ(Hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Fed in odd pieces, the digest is the same.
    CSha1 sha;
    const std::string text(1000, 'q');
    // Steps of 7 do not divide the 64-byte SHA-1 block, so pieces straddle block borders. substr
    // shortens the last piece to the 6 bytes left after 994.
    for (size_t i = 0; i < text.size(); i += 7) sha.Update(std::string_view(text).substr(i, 7));
    EXPECT_EQ(Hex(sha.Finish()), Hex(Sha1(text)));
}

TEST(HmacSha1, Rfc2202Vectors) {
    struct Case {
        std::string key, data, digest;
    };
    std::string key4;
    // The key is the bytes 1 to 25 in order.
    for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
    // The 80-byte keys exceed the 64-byte block, so HMAC replaces them by their own digest first;
    // the shorter ones are padded with zeros.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(HmacSha1(c.key, c.data)), c.digest) << c.data;
}

TEST(Crc32, MatchesZlib) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(0, std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCBF43926u);
    std::mt19937 random(7);
    // Sizes 0 and 1 give half = 0, which makes the first piece empty; the odd sizes above 1 split
    // into unequal pieces.
    for (size_t size : {0u, 1u, 3u, 64u, 1000u, 65537u}) {
        std::vector<uint8_t> data(size);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        const uint32_t expected = static_cast<uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(Crc32(0, data), expected) << size;
        // Continued over two pieces.
        const size_t half = size / 2;
        const uint32_t first = Crc32(0, std::span(data.data(), half));
        // The finished CRC of the first piece is the start value for the second, with no extra
        // inversion by the caller.
        EXPECT_EQ(Crc32(first, std::span(data.data() + half, size - half)), expected) << size;
    }
}

}  // namespace
}  // namespace velmora
