// The mount table as the workspace reads it: the mounted local volumes, which mount points of
// /proc/self/mountinfo count as local volumes the user browses, and a replacement list for tests.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace workspace {

// "/" and the mount points under /media, /run/media and /mnt of real (non-pseudo) file
// systems, in /proc/self/mountinfo order.
QStringList mountedLocalVolumes();

// "/" and the mount points at or under /media, /run/media and /mnt of real (non-pseudo)
// file systems, in the order of the mountinfo text, each once, escapes such as \040
// decoded. "/" is always present (first when the text does not name it).
QStringList localVolumesFromMountInfo(const QByteArray& mountInfo);

// Replaces the volume list that mountedLocalVolumes() answers for the rest of the process
// (an empty function restores the system's mount table). Meant for tests only.
void setMountedLocalVolumesOverride(std::function<QStringList()> volumes);

} // namespace workspace
