// Where the agent finds its private files (modules loaded at run time, helper executables):
// beside the running executable in a build, and in the private library folder installed
// (/usr/bin/vantree finds /usr/lib/vantree/NAME).
#pragma once

#include <QString>
#include <QStringList>

namespace paths {

// The places a private file of this name may be, the first to try first.
QStringList privateFileCandidates(const QString& fileName);

// The first of them that exists; empty when none does.
QString privateFilePath(const QString& fileName);

} // namespace paths
