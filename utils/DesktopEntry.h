// Values of the freedesktop.org desktop-entry file format (.desktop, .thumbnailer files).
#pragma once

#include <QString>

namespace desktopentry {

// Undoes the escapes of a string value (\s, \n, \t, \r, \\); a backslash before any other
// character is dropped.
QString unescapeValue(const QString& value);

} // namespace desktopentry
