// Uniform type identifiers: the content type of a path from its extension (or its folder
// kind), the chain of types it conforms to, and the MIME type that goes with it. One table
// serves the metadata attributes, the thumbnails and the icons.
#pragma once

#include <QString>
#include <QStringList>

namespace uti {

// The type of the item at the path: by extension for files ("public.data" when the
// extension is unknown), "public.folder" for folders and a package type for folders that
// the workspace presents as packages.
QString typeForPath(const QString& path, bool isDirectory);

// The type of a file with this extension (case does not matter); "public.data" when the
// extension is unknown.
QString typeForExtension(const QString& extension);

// The type followed by every type it conforms to, nearest first, each once
// (public.jpeg, public.image, public.data, public.content, public.item). An identifier
// missing from the table gives just itself and public.item.
QStringList conformanceTree(const QString& type);

// True when the type is the other one or conforms to it.
bool conformsTo(const QString& type, const QString& other);

// The MIME type of the type or of its nearest ancestor that has one
// ("application/octet-stream" for plain data, "inode/directory" for folders).
QString mimeTypeForType(const QString& type);

} // namespace uti
