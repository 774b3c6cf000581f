// Resolving zep URLs: the link request they carry, its search on a background thread, and
// the best hit revealed in the file manager.
#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace zeplink {

// Shows the items selected in the file manager.
using Reveal = std::function<void(const QStringList& paths)>;

// The file manager of this desktop.
Reveal systemReveal();

// True when the text is a URL of the zep scheme (in any letter case), as handed to the
// agent by the desktop or the command line.
bool isZepURL(const QString& text);
// Resolves the URL on a background thread of the shared pool and reveals the best hit
// on the main thread. Answers at once; the future ends once the hit was shown (or
// nothing was found), or as cancelled when the application ended before that.
QFuture<void> findURL(const QString& urlText, Reveal reveal = systemReveal());
// The link request of a zep URL's text: dir, num_files or size and crc32, file_name,
// parent, grand_parent, great_grand_parent; empty when the URL has four path
// components or fewer. The host is read as written: only "f" makes a folder link.
QVariantMap parseZepUrl(const QString& urlText);
// Reveals the first (best) record, or logs that nothing was found. Main thread.
void showResultsToUser(const QList<QVariantMap>& records, const Reveal& reveal = systemReveal());

} // namespace zeplink
