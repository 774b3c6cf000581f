// The desktop's installed thumbnailers: `*.thumbnailer` files in the `thumbnailers` folder
// of each XDG data folder, each naming a program that writes a PNG picture of a file of the
// types it lists. This file reads and matches them; Sandbox runs one.
#pragma once

#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <optional>

namespace thumbnailers {

// One usable thumbnailer: its program was found and its command line is well formed.
struct Entry
{
    QString fileName;      // the .thumbnailer file's name, which ranks folders against each other
    QString program;       // absolute path of the program (Exec's first word, looked up)
    QStringList arguments; // Exec's later words, field codes not yet expanded
    QStringList mimeTypes; // the types it pictures, aliases resolved to their canonical names
};

// What the field codes of a command line stand for.
struct Fields
{
    QString input;  // %i
    QString output; // %o
    QString uri;    // %u
    int size = 0;   // %s
};

// The `thumbnailers` folders in the order they are searched: the data home (default
// ~/.local/share), then each folder of the data dirs (default /usr/local/share:/usr/share).
// Empty values count as unset; relative folders are ignored.
QStringList thumbnailerFolders(const QString& dataHome, const QString& dataDirs,
                               const QString& home);
// The same for this process's environment.
QStringList thumbnailerFolders();

// Reads one .thumbnailer file: the group [Thumbnailer Entry] with Exec and MimeType, and an
// optional TryExec. Nothing when the file is malformed (no such group, no Exec or MimeType,
// unbalanced quotes, an unknown field code), or when TryExec or the program cannot be found
// as an executable file.
std::optional<Entry> parseEntry(const QByteArray& contents, const QString& fileName);

// The usable thumbnailers of the folders, ordered by folder, then by file name. A file name
// seen in an earlier folder hides the same name in later ones, usable or not.
QList<Entry> readEntries(const QStringList& folders);

// The thumbnailer for a type: the first that lists the type itself (or one of its
// aliases), else the first that lists its nearest parent type, and so on up.
std::optional<Entry> entryForType(const QList<Entry>& entries, const QMimeType& type);

// The entry's arguments with %i, %o, %u, %s and %% replaced.
QStringList expandedArguments(const Entry& entry, const Fields& fields);

} // namespace thumbnailers
