// Paths between the agent's texts and the file system's bytes. File names on Linux are
// bytes, mostly UTF-8 but not always, and a name that is not valid UTF-8 must still reach
// the web application and come back naming the same file. So each byte that is not part of
// a valid UTF-8 sequence is carried as the lone surrogate U+DC00 + byte (U+DC80 to U+DCFF),
// the escape of Python's "surrogateescape"; every valid name reads as its plain UTF-8 text.
// JSON carries lone surrogates as "\udcXY" escapes both ways.
//
// Qt's file classes encode names as UTF-8 only (an escape becomes U+FFFD), so an escaped
// path reaches the file system through toNative or ReachablePath, never through QFile,
// QFileInfo or QDir directly.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

namespace paths {

// The text of a name or path read from the file system.
QString fromNative(std::string_view bytes);

// The bytes to hand the file system for a path, or nothing when no item can have this
// name: the text holds U+0000 (the system would see the path only up to it), a surrogate
// that is not an escape, or escapes that together spell valid UTF-8 (a second spelling of
// a name that reads otherwise).
std::optional<QByteArray> toNative(const QString& path);

// True when an item can have this name (toNative gives its bytes).
bool isNamePossible(const QString& path);

// A path that Qt's file classes open as the item the text names: the text itself when it
// needs no escape, else /proc/self/fd/N of a descriptor held while this object lives
// (opened with O_PATH, so a pipe or device is not opened for reading). Not valid, and
// empty, when no item can have the name or an escaped one cannot be found. Through
// /proc/self/fd the item's own name is not seen: its type is known from its contents only.
class ReachablePath
{
public:
    explicit ReachablePath(const QString& path);
    ~ReachablePath();
    ReachablePath(const ReachablePath&) = delete;
    ReachablePath& operator=(const ReachablePath&) = delete;

    bool valid() const { return m_valid; }
    const QString& path() const { return m_path; }

private:
    bool m_valid = false;
    QString m_path;
    int m_descriptor = -1;
};

} // namespace paths
