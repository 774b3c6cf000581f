// Reading regular files for the extractors and the thumbnailer: never blocks on a FIFO or
// device, follows a symbolic link only when asked, and stops at a byte limit.
#pragma once

#include <QByteArray>
#include <optional>

namespace extractors {

// A descriptor owned by the object, closed when it goes.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Hands the descriptor over; the object then holds none.
    int release();

private:
    int m_fd = -1;
};

// The file opened for reading (blocking reads, closed on exec), or an invalid descriptor
// when the path names no readable regular file.
FileDescriptor openRegularFile(const QByteArray& nativePath, bool followLinks = true);

// Up to maxBytes from the start of the file, or none when the path names no readable
// regular file.
std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, bool followLinks,
                                          qint64 maxBytes);

} // namespace extractors
