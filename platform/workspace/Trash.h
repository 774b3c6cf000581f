// The freedesktop.org Trash.
#pragma once

#include <QString>

namespace workspace {

// Moves the item to the freedesktop.org Trash; answers false on failure.
bool moveToTrash(const QString& path);

} // namespace workspace
