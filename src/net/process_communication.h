// One end of the debugger link: a named shared-memory block holding one
// message (a 4-byte little-endian length, then the bytes) and two named
// semaphores that say a request or a reply is waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "platform/shared_memory.h"

namespace velmora {

class CProcessCommunication {
public:
    // size ≠ 0 creates the block (size bytes) and both semaphores, which
    // the destructor removes again; 0 opens those another process made.
    CProcessCommunication(std::string name, uint32_t size);
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    // Opening end: writes a message, or queues it while a reply is awaited.
    // A message larger than the block goes in pieces that fit. True on
    // failure (not valid, or this is the creating end).
    bool Send(std::span<const char> bytes);
    // Never waits. True when not valid.
    bool Poll();
    // Creating end: waits up to milliseconds for a request and answers it.
    // True when not valid.
    bool Wait(int milliseconds);
    // Opening end: waits up to milliseconds in all for the queue to be sent
    // and replied to (at shutdown). True when something was left.
    bool Flush(int milliseconds);

    bool IsValid() const { return m_valid; }
    bool IsWaiting() const { return m_waiting; }
    size_t QueuedCount() const { return m_pending.size(); }
    // Bytes one message can hold.
    size_t Capacity() const;

    static constexpr size_t kLengthSize = 4;
    // Bytes the opening end keeps queued at most.
    static constexpr size_t kMaxQueued = size_t{16} << 20;

protected:
    // Creating end: the request's bytes; may rewrite them in place and set
    // length (at most bytes.size()) to the reply's.
    virtual void OnRequest(std::span<uint8_t> bytes, size_t& length);
    // Opening end: the reply.
    virtual void OnReply(std::span<const uint8_t> bytes);

private:
    void Queue(std::string piece);
    void Write(const std::string& message);
    void ReadReply();
    void AnswerRequest();

    std::string m_name;
    uint32_t m_size;
    platform::CSharedMemory m_mapping;
    platform::CNamedSemaphore m_serverEvent;
    platform::CNamedSemaphore m_clientEvent;
    bool m_valid = false;
    bool m_waiting = false;
    std::deque<std::string> m_pending;
    size_t m_pendingBytes = 0;
};

}  // namespace velmora
