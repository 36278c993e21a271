// The debugger's end of the link: it creates the shared block and the
// semaphores, and turns what the engine sends into whole log messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/process_communication.h"

namespace velmora {

class CLogReceiver : public CProcessCommunication {
public:
    using MessageHandler = std::function<void(std::string_view message)>;

    CLogReceiver(std::string name, uint32_t size, MessageHandler handler)
        : CProcessCommunication(std::move(name), size), m_handler(std::move(handler)) {}

    // The engine said "EXIT".
    bool IsEnded() const { return m_ended; }

protected:
    // Each message ends in a zero byte; one larger than the block arrives
    // in pieces, and is handed on once whole. The reply is empty.
    void OnRequest(std::span<uint8_t> bytes, size_t& length) override;

private:
    MessageHandler m_handler;
    std::string m_partial;
    bool m_ended = false;
};

}  // namespace velmora
