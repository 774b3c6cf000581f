// Where the metadata index lives and what it covers: VANTREE_INDEX=off turns it off,
// VANTREE_INDEX_ROOTS (folders separated by ":") replaces its default roots, the whole
// computer as a scan of "/" enters it.
#pragma once

#include <QString>
#include <QStringList>

namespace mdindex {

bool indexEnabled();

// The indexed folders, cleaned, none inside another (the default ones excepted).
QStringList indexRoots();

// The default roots: "/" (whose system trees, pseudo file systems and hidden entries the
// builder leaves out, as a scan that excludes system files does) and the removable volumes'
// folder below /run.
QStringList wholeComputerRoots();

// The folder of the index ($XDG_CACHE_HOME/vantree, by default ~/.cache/vantree) and its
// database file.
QString indexFolder();
QString databasePath();

} // namespace mdindex
