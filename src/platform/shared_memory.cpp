/*
 * Wraps POSIX shared memory and semaphores in two classes that own one handle each. One side calls
 * Create and the other calls Open with the same name. A failed Create or Open leaves the object
 * closed. Close ends only this object's use, while the name lasts until Remove.
 */
#include "platform/shared_memory.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// POSIX names are one component with a leading slash.
std::string SystemName(const std::string& name) { return "/" + name; }

sem_t* Sem(void* handle) { return static_cast<sem_t*>(handle); }

}  // namespace

CSharedMemory::~CSharedMemory() { Close(); }

bool CSharedMemory::Create(const std::string& name, size_t size) {
    Close();
    if (size == 0) return true;
    int fd = ::shm_open(SystemName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    // A new object has length zero and must be sized before it is mapped and touched.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        // Left behind, the name would make the next Create fail on O_EXCL.
        Remove(name);
        return true;
    }
    // The mapping holds the object by itself, so the descriptor can be closed straight after.
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) {
        Remove(name);
        return true;
    }
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
    return false;
}

bool CSharedMemory::Open(const std::string& name) {
    Close();
    int fd = ::shm_open(SystemName(name).c_str(), O_RDWR, 0);
    if (fd < 0) return true;
    struct stat info {};
    // Create sizes the object after naming it, so an Open that comes in between sees size 0 and
    // fails.
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return true;
    }
    const auto size = static_cast<size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return true;
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
    return false;
}

void CSharedMemory::Close() {
    if (m_data) ::munmap(m_data, m_size);
    // Resetting makes a second Close, such as the destructor's, do nothing.
    m_data = nullptr;
    m_size = 0;
}

void CSharedMemory::Remove(const std::string& name) { ::shm_unlink(SystemName(name).c_str()); }

CNamedSemaphore::~CNamedSemaphore() { Close(); }

bool CNamedSemaphore::Create(const std::string& name) {
    Close();
    sem_t* handle = ::sem_open(SystemName(name).c_str(), O_CREAT | O_EXCL, 0600, 0U);
    if (handle == SEM_FAILED) return true;
    m_handle = handle;
    return false;
}

bool CNamedSemaphore::Open(const std::string& name) {
    Close();
    sem_t* handle = ::sem_open(SystemName(name).c_str(), 0);
    if (handle == SEM_FAILED) return true;
    m_handle = handle;
    return false;
}

void CNamedSemaphore::Close() {
    if (m_handle) ::sem_close(Sem(m_handle));
    m_handle = nullptr;
}

void CNamedSemaphore::Signal() {
    if (m_handle) ::sem_post(Sem(m_handle));
}

bool CNamedSemaphore::TryTake() {
    if (!m_handle) return false;
    // A signal handler can interrupt the call, which is then tried again; a count of zero gives
    // EAGAIN and false.
    while (::sem_trywait(Sem(m_handle)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool CNamedSemaphore::Take(int milliseconds) {
    if (!m_handle) return false;
    // sem_timedwait wants an absolute time on the realtime clock, so a retry after EINTR does not
    // lengthen the wait.
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // tv_nsec must stay below one second: 1500 ms from 10.7 s gives 11 s and 1200000000 ns,
    // carried to 12 s and 200000000 ns.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    while (::sem_timedwait(Sem(m_handle), &until) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void CNamedSemaphore::Remove(const std::string& name) { ::sem_unlink(SystemName(name).c_str()); }

}  // namespace velmora::platform
