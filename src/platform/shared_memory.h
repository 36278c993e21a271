// Named shared memory and named semaphores (POSIX shm_open and sem_open):
// the two processes of the debugger link meet through them by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::platform {

// A mapping of a named shared-memory object, read/write.
class CSharedMemory {
public:
    CSharedMemory() = default;
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Makes a new object of size bytes that only this user may open; fails
    // when one of that name exists. True on failure.
    [[nodiscard]] bool Create(const std::string& name, size_t size);
    // Maps an existing object whole. True on failure.
    [[nodiscard]] bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_data != nullptr; }
    std::span<uint8_t> Bytes() { return {m_data, m_size}; }
    size_t Size() const { return m_size; }

    // Removes the name; mappings stay valid until closed.
    static void Remove(const std::string& name);

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// A named semaphore used as an auto-reset event: Signal posts, TryTake
// consumes a post without waiting.
class CNamedSemaphore {
public:
    CNamedSemaphore() = default;
    ~CNamedSemaphore();
    CNamedSemaphore(const CNamedSemaphore&) = delete;
    CNamedSemaphore& operator=(const CNamedSemaphore&) = delete;

    // New, not signalled, this user only; fails when it exists. True on failure.
    [[nodiscard]] bool Create(const std::string& name);
    [[nodiscard]] bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    void Signal();
    // True when it was signalled (and is no longer).
    bool TryTake();
    // Waits up to milliseconds; true when it was signalled.
    bool Take(int milliseconds);

    static void Remove(const std::string& name);

private:
    void* m_handle = nullptr;
};

}  // namespace velmora::platform
