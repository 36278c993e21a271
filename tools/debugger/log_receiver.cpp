/*
 * Splits incoming bytes at zero bytes into messages, keeping an unfinished tail in m_partial
 * between requests.
 */
#include "log_receiver.h"

namespace velmora {

void CLogReceiver::OnRequest(std::span<uint8_t> bytes, size_t& length) {
    const std::string_view piece(reinterpret_cast<const char*>(bytes.data()), length);
    length = 0;
    size_t start = 0;
    for (size_t zero; (zero = piece.find('\0', start)) != std::string_view::npos; start = zero + 1) {
        m_partial.append(piece.substr(start, zero - start));
        if (m_partial == "EXIT")
            m_ended = true;
        else
            m_handler(m_partial);
        m_partial.clear();
    }
    // After "AB", a zero byte and "C", "AB" was handed on and "C" waits here.
    m_partial.append(piece.substr(start));
}

}  // namespace velmora
