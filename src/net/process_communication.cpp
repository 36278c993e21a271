/*
 * Passes messages between two processes through a single shared-memory block, with strict turns of
 * one request and one reply. The opening end writes a message, signals m_serverEvent and sets
 * m_waiting; the creating end answers in the same block and signals m_clientEvent. Until that
 * reply is read the block must not be written again, so further messages collect in m_pending and
 * Poll sends them one by one. A non-zero m_size marks the creating end throughout.
 */
#include "net/process_communication.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "file/byte_order.h"

namespace velmora {

namespace {
std::string MapName(const std::string& name) { return name + "_map"; }
std::string ServerName(const std::string& name) { return name + "_server"; }
std::string ClientName(const std::string& name) { return name + "_client"; }

// Longest single wait of Flush, in ms.
constexpr int kFlushStep = 10;
}  // namespace

CProcessCommunication::CProcessCommunication(std::string name, uint32_t size) : m_name(std::move(name)), m_size(size) {
    if (m_size != 0) {
        // A leftover of a debugger that died would make creating fail.
        platform::CSharedMemory::Remove(MapName(m_name));
        platform::CNamedSemaphore::Remove(ServerName(m_name));
        platform::CNamedSemaphore::Remove(ClientName(m_name));
        // Create and Open return true on failure, and the chain stops at the first one. The block
        // must be larger than its 4 length bytes, or the size subtractions elsewhere would wrap
        // round or leave no room for a message.
        m_valid = m_size > kLengthSize && !m_mapping.Create(MapName(m_name), m_size) &&
                  !m_serverEvent.Create(ServerName(m_name)) && !m_clientEvent.Create(ClientName(m_name));
    } else {
        m_valid = !m_mapping.Open(MapName(m_name)) && m_mapping.Bytes().size() > kLengthSize &&
                  !m_serverEvent.Open(ServerName(m_name)) && !m_clientEvent.Open(ClientName(m_name));
    }
}

CProcessCommunication::~CProcessCommunication() {
    m_mapping.Close();
    m_serverEvent.Close();
    m_clientEvent.Close();
    // Only the creating end removes the names; the opening end just closes its handles.
    if (m_size != 0) {
        platform::CSharedMemory::Remove(MapName(m_name));
        platform::CNamedSemaphore::Remove(ServerName(m_name));
        platform::CNamedSemaphore::Remove(ClientName(m_name));
    }
}

size_t CProcessCommunication::Capacity() const {
    const size_t size = m_mapping.Size();
    return size > kLengthSize ? size - kLengthSize : 0;
}

// With a capacity of 10, 25 bytes go out as pieces of 10, 10 and 5. Only the first can be written
// at once, since Write sets m_waiting and the rest are queued in order. Empty input still sends
// one message of length 0, because the loop body runs before the test.
bool CProcessCommunication::Send(std::span<const char> bytes) {
    if (!m_valid || m_size != 0) return true;
    const size_t capacity = Capacity();
    size_t at = 0;
    do {
        const size_t count = std::min(capacity, bytes.size() - at);
        std::string piece(bytes.data() + at, count);
        at += count;
        if (m_waiting || !m_pending.empty())
            Queue(std::move(piece));
        else
            Write(piece);
    } while (at < bytes.size());
    return false;
}

void CProcessCommunication::Queue(std::string piece) {
    m_pendingBytes += piece.size();
    m_pending.push_back(std::move(piece));
    // A debugger that stopped answering must not make the queue grow without
    // end: the oldest text goes first.
    while (m_pendingBytes > kMaxQueued && m_pending.size() > 1) {
        m_pendingBytes -= m_pending.front().size();
        m_pending.pop_front();
    }
}

// Requires a message of at most Capacity() bytes and no reply outstanding. The signal comes last,
// so that the other side finds a complete message when it wakes.
void CProcessCommunication::Write(const std::string& message) {
    std::span<uint8_t> block = m_mapping.Bytes();
    const uint32_t length = static_cast<uint32_t>(message.size());
    Store32(block.data(), length);
    std::memcpy(block.data() + kLengthSize, message.data(), message.size());
    m_waiting = true;
    m_serverEvent.Signal();
}

void CProcessCommunication::ReadReply() {
    std::span<uint8_t> block = m_mapping.Bytes();
    // The length in the block was written by the other process, so it is limited to the bytes that
    // are really there.
    const size_t length = std::min<size_t>(Load32(block.data()), block.size() - kLengthSize);
    OnReply(block.subspan(kLengthSize, length));
    m_waiting = false;
}

bool CProcessCommunication::Poll() {
    if (!m_valid) return true;
    if (m_size != 0) {
        // Answers at most one request per call.
        if (m_serverEvent.TryTake()) AnswerRequest();
        return false;
    }
    if (m_waiting && m_clientEvent.TryTake()) ReadReply();
    // Tested after the reply has been read, so one call can take a reply and send the next queued
    // message.
    if (!m_waiting && !m_pending.empty()) {
        Write(m_pending.front());
        m_pendingBytes -= m_pending.front().size();
        m_pending.pop_front();
    }
    return false;
}

bool CProcessCommunication::Wait(int milliseconds) {
    if (!m_valid || m_size == 0) return true;
    if (m_serverEvent.Take(milliseconds)) AnswerRequest();
    return false;
}

void CProcessCommunication::AnswerRequest() {
    std::span<uint8_t> block = m_mapping.Bytes();
    // The other side's length is not trusted beyond the block.
    size_t length = std::min<size_t>(Load32(block.data()), block.size() - kLengthSize);
    OnRequest(block.subspan(kLengthSize), length);
    // OnRequest may have changed length, so it is limited again before it is stored as the reply's
    // length.
    length = std::min(length, block.size() - kLengthSize);
    Store32(block.data(), static_cast<uint32_t>(length));
    m_clientEvent.Signal();
}

bool CProcessCommunication::Flush(int milliseconds) {
    // False here means there is nothing to flush: the creating end has no queue, and an invalid
    // link cannot send.
    if (!m_valid || m_size != 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        (void)Poll();
        if (!m_waiting && m_pending.empty()) return false;
        if (std::chrono::steady_clock::now() >= until) return true;
        // Poll has just sent whatever it could, so a reply is outstanding at this point. The short
        // wait lets the deadline be checked again about every 10 ms.
        if (m_clientEvent.Take(kFlushStep)) ReadReply();
    }
}

void CProcessCommunication::OnRequest(std::span<uint8_t> /*bytes*/, size_t& /*length*/) {}

void CProcessCommunication::OnReply(std::span<const uint8_t> /*bytes*/) {}

}  // namespace velmora
