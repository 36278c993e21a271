// A plain read-only file of the game data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class CFile {
public:
    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new unopened object of the same class. Sharing the open stream
    // (copyState) is not supported; the clone is always unopened.
    virtual std::shared_ptr<CFile> Clone(bool copyState = false) const;
    // Opens a game data name for binary reading: `\` works as separator and
    // the name is matched ignoring case (see platform::ResolveDataPath).
    // Directories do not open. True on failure.
    [[nodiscard]] virtual bool Open(std::string_view name);
    // Bytes read (0 when closed).
    virtual size_t Read(void* buffer, size_t length);
    // origin 0 from start, 1 from current position, 2 from end. 0 on success.
    virtual int Seek(int64_t offset, int origin);
    // Position, -1 on error or when closed.
    virtual int64_t Tell();
    // Length, -1 when unknown or closed.
    virtual int64_t Size();
    // 0 on success, -1 when nothing was open.
    virtual int Close();
    // The name given to Open.
    virtual const std::string& GetName() const;

    bool IsOpen() const { return m_stream != nullptr; }

protected:
    std::FILE* m_stream = nullptr;
    std::string m_name;
};

}  // namespace velmora
