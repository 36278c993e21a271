/*
 * Indexes an MJA file and plays its pictures into a surface against the millisecond clock.
 * ReadMjaIndex walks the size fields and records where each picture's bytes lie, without decoding
 * anything. CMja::Open keeps that index and sizes its read buffers from it, so ShowPicture can
 * later seek straight to a picture, decode it and copy it to the target. Update turns elapsed time
 * into a picture number and hands it to ShowPicture. Functions that return bool for failure return
 * true when they fail, while Update and ShowPicture return true when the target changed.
 */
#include "layer/mja.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/log.h"
#include "file/byte_order.h"
#include "platform/clock.h"

namespace velmora {

namespace {

bool ReadWord(CFile& file, int64_t position, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Seek(position, 0) != 0 || file.Read(bytes, 4) != 4) return true;
    value = Load32(bytes);
    return false;
}

// Checks a size field at position against the end of the file; the data
// starts after the field.
bool ReadSize(CFile& file, int64_t& position, int64_t fileSize, uint32_t& size, const char* what, size_t picture,
              std::string& error) {
    // Comparing against what is left, rather than adding to position, cannot overflow. In a
    // 20-byte file with position 8, the field moves position to 12, and a size of 9 is refused
    // because only 8 bytes remain.
    if (fileSize - position < 4) {
        error = "the file ends inside the " + std::string(what) + " size of picture " + std::to_string(picture);
        return true;
    }
    if (ReadWord(file, position, size)) {
        error = "cannot read picture " + std::to_string(picture);
        return true;
    }
    position += 4;
    if (size > SMjaIndex::kMaxPictureSize) {
        error = "picture " + std::to_string(picture) + " claims " + std::to_string(size) + " bytes";
        return true;
    }
    if (int64_t(size) > fileSize - position) {
        error = "picture " + std::to_string(picture) + " claims " + std::to_string(size) + " bytes of " + what +
                " data, but only " + std::to_string(fileSize - position) + " are left";
        return true;
    }
    return false;
}

}  // namespace

// On failure index may already hold the pictures found before the bad one, so callers should use
// it only after a false return.
bool ReadMjaIndex(CFile& file, SMjaIndex& index, std::string& error) {
    index = SMjaIndex{};
    uint8_t header[8];
    if (file.Seek(0, 0) != 0 || file.Read(header, sizeof header) != sizeof header) {
        error = "shorter than the 8-byte header";
        return true;
    }
    if (header[0] != 'M' || header[1] != 'J' || header[2] != 'A') {
        error = "no MJA signature";
        return true;
    }
    index.flags = header[3];
    index.framesPerSecond = Load32(header + 4);
    if (index.framesPerSecond == 0) {
        error = "a frame rate of 0";
        return true;
    }
    const int64_t fileSize = file.Size();
    if (fileSize < 0) {
        error = "the size of the file is unknown";
        return true;
    }
    int64_t position = sizeof header;
    // Each pass moves position on by at least the 4 bytes of a size field, so the walk ends even
    // when the sizes are 0. ReadSize keeps position within fileSize, so a complete file ends the
    // loop exactly at its end.
    while (position < fileSize) {
        if (index.pictures.size() >= SMjaIndex::kMaxPictures) {
            error = "more than " + std::to_string(SMjaIndex::kMaxPictures) + " pictures";
            return true;
        }
        const size_t number = index.pictures.size();
        SMjaPicture picture;
        if (ReadSize(file, position, fileSize, picture.size, "picture", number, error)) return true;
        picture.position = position;
        position += picture.size;
        if (index.HasAlpha()) {
            if (ReadSize(file, position, fileSize, picture.alphaSize, "alpha", number, error)) return true;
            picture.alphaPosition = position;
            position += picture.alphaSize;
        }
        // The maxima let one pair of buffers serve every picture without growing during playback.
        if (picture.size > index.largestSize) index.largestSize = picture.size;
        if (picture.alphaSize > index.largestAlphaSize) index.largestAlphaSize = picture.alphaSize;
        index.pictures.push_back(picture);
    }
    if (index.pictures.empty()) {
        error = "no pictures";
        return true;
    }
    return false;
}

CMja::CMja() : m_decoder(std::make_unique<CJpg>()) {}

CMja::~CMja() = default;

// All playback state is reset before the first check, so a failed Open leaves the duration at 0
// and an earlier movie does not go on. A picture 0 that cannot be decoded is not a failure here:
// the movie still plays, and later pictures get their turn.
bool CMja::Open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> file, bool loop) {
    m_target = std::move(target);
    m_file = std::move(file);
    m_loop = loop;
    m_start = 0;
    m_clockStarted = false;
    m_frameDuration = 0;
    m_index.clear();
    m_shown = m_tried = -1;
    if (!m_target || !m_file) return true;

    SMjaIndex index;
    std::string error;
    if (ReadMjaIndex(*m_file, index, error)) {
        Log(1, "MJA %s: %s", m_file->GetName().c_str(), error.c_str());
        return true;
    }
    try {
        m_data.assign(index.largestSize, 0);
        m_alpha.assign(index.largestAlphaSize, 0);
    } catch (const std::bad_alloc&) {
        Log(1, "MJA %s: no memory for pictures of %u bytes", m_file->GetName().c_str(), index.largestSize);
        return true;
    }
    m_flags = index.flags;
    m_index = std::move(index.pictures);
    // Milliseconds per picture, kept as a double so that rates such as 30 (33.33 ms) do not drift.
    m_frameDuration = 1000.0 / double(index.framesPerSecond);
    ShowPicture(0);
    return false;
}

bool CMja::Update() {
    // A nonzero duration also implies a non-empty index, which the division and the size() - 1
    // below depend on.
    if (m_frameDuration == 0) return false;
    const uint32_t now = platform::TimeGetTime();
    if (!m_clockStarted) {
        // Picture 0 is already shown; its time starts now.
        m_start = now;
        m_clockStarted = true;
        return false;
    }
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFFB to 5 is 10 ms. A
    // clock that steps back gives a negative value, which selects picture 0.
    const double elapsed = double(int32_t(now - m_start));
    // The picture follows from the clock, not from a count of updates, so late updates skip
    // pictures. At 25 per second, 130 ms is 3.25 durations and picks picture 3.
    const double due = std::floor(elapsed / m_frameDuration);
    const size_t last = m_index.size() - 1;
    size_t i = due > 0 ? size_t(due) : 0;
    if (due >= double(last)) {
        // The last picture is shown for this one update; a loop starts over
        // from the next.
        if (m_loop)
            m_start = now;
        else
            m_frameDuration = 0;
        i = last;
    }
    return ShowPicture(i);
}

bool CMja::ShowPicture(size_t i) {
    // A picture already in the target (or already found broken) is not
    // decoded again: the result would be the same.
    if (int(i) == m_tried) return false;
    // Noted before reading, so that a failure below counts as tried too.
    m_tried = int(i);
    const SMjaPicture& picture = m_index[i];
    const bool alpha = (m_flags & SMjaIndex::kAlphaFlag) != 0;
    if (m_file->Seek(picture.position, 0) != 0 || m_file->Read(m_data.data(), picture.size) != picture.size ||
        (alpha && (m_file->Seek(picture.alphaPosition, 0) != 0 ||
                   m_file->Read(m_alpha.data(), picture.alphaSize) != picture.alphaSize))) {
        Log(2, "MJA %s: picture %zu cannot be read", m_file->GetName().c_str(), i);
        return false;
    }
    // Both reads fit because Open sized the buffers to the largest picture and alpha in the index.
    if (m_decoder->Decode(m_decoded, m_data.data(), picture.size, alpha ? m_alpha.data() : nullptr,
                          alpha ? picture.alphaSize : 0)) {
        Log(2, "MJA %s: picture %zu is no JPEG that can be decoded", m_file->GetName().c_str(), i);
        return false;
    }
    ISurface& target = *m_target;
    // The target is re-initialised in place, and only when size or depth differs, so others
    // holding the same surface see the new picture without being given a new pointer.
    if ((target.GetWidth() != m_decoded.GetWidth() || target.GetHeight() != m_decoded.GetHeight() ||
         target.GetPixelBits() != m_decoded.GetPixelBits()) &&
        target.Init(m_decoded.GetWidth(), m_decoded.GetHeight(), m_decoded.GetPixelBits(), 0))
        return false;
    target.Lock();
    const size_t row = size_t(m_decoded.GetPitch());
    for (int y = 0; y < m_decoded.GetHeight(); ++y) {
        uint8_t* line = target.GetLine(y);
        if (!line) break;
        std::memcpy(line, m_decoded.GetLine(y), row);
    }
    target.Update();
    target.Unlock();
    m_shown = int(i);
    return true;
}

}  // namespace velmora
