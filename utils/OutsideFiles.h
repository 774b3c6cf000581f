// Reading the files that other programs keep and the agent only reads: the web
// application's session and marker files, other computers' info files, the Dropbox client's
// files and the ".hidden" lists of folders. Any of them may be a link to a device, a FIFO or
// a huge file, so only regular files are read, they are opened without blocking, and never
// more than a cap is read.
#pragma once

#include <QByteArray>
#include <QString>

namespace outside_files {

enum class ReadOutcome
{
    Read,        // the whole file is in bytes
    Unavailable, // missing, or it could not be opened or read
    NotRegular,  // a folder, FIFO, socket or device (links followed): not opened for reading
    TooLarge,    // more than the cap: not read (logged once while it stays so)
};

struct ReadResult
{
    ReadOutcome outcome = ReadOutcome::Unavailable;
    QByteArray bytes; // the contents when the outcome is Read
};

// The contents of the regular file at the path (links followed) when it holds at most
// maxBytes bytes. A larger file costs no more memory than the cap, however large it claims
// to be, and is logged once until it is readable again.
ReadResult readRegularFile(const QString& path, qint64 maxBytes);

} // namespace outside_files
