// Finding the agent's private programs and modules: beside the running executable in a
// build, in the private library folder installed (/usr/bin/vantree finds /usr/lib/vantree/).
#pragma once

#include <QString>
#include <QStringList>

// The places a private file of this name is looked for, in order.
QStringList privateFileCandidates(const QString& name);

// The first of them that exists; empty when none does.
QString privateFilePath(const QString& name);
