// Pictures made by the desktop's installed thumbnailers, for the types the agent's own
// readers do not picture: the thumbnailer listed for the file's type is run confined
// (see Sandbox.h), and the PNG it writes is handed back undecoded.
#pragma once

#include "platform/thumbnailers/Sandbox.h"

#include <QMimeType>
#include <QString>
#include <optional>

namespace thumbnailers {

// Runs the installed thumbnailer for the type on the regular file at the path (a path Qt's
// file classes can open), asking for a picture of size pixels on its longer side. Nothing
// when no installed thumbnailer takes the type or the file cannot be opened.
std::optional<Result> installedThumbnail(const QString& path, const QMimeType& type, int size);

// The time limit of one run: VANTREE_THUMBNAILER_TIMEOUT seconds, else 10 seconds.
std::chrono::milliseconds runTimeLimit();

} // namespace thumbnailers
