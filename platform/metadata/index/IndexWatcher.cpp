#include "platform/metadata/index/IndexWatcher.h"

#include <QFile>
#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace mdindex {

namespace {

constexpr int kMaximumWatches = 8192;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR |
                                   IN_DONT_FOLLOW | IN_EXCL_UNLINK;

} // namespace

int IndexWatcher::watchBudget()
{
    QFile limits(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    int limit = 0;
    if (limits.open(QIODevice::ReadOnly))
        limit = limits.readAll().trimmed().toInt();
    if (limit <= 0)
        limit = kMaximumWatches;
    return std::min(kMaximumWatches, std::max(1, limit / 4));
}

IndexWatcher::IndexWatcher()
    : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_budget(watchBudget())
{}

IndexWatcher::~IndexWatcher()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void IndexWatcher::watch(const std::string& folder)
{
    if (m_descriptor < 0 || int(m_folders.size()) >= m_budget)
        return;
    const int watch = ::inotify_add_watch(m_descriptor, folder.c_str(), kFolderEvents);
    // The same folder under a new name (moved) keeps its watch with the new path.
    if (watch >= 0)
        m_folders[watch] = folder;
}

bool IndexWatcher::readEvents(std::set<std::string>& changedFolders)
{
    if (m_descriptor < 0)
        return false;
    bool overflowed = false;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (const char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end())
                continue;
            if (event->mask & IN_IGNORED) {
                m_folders.erase(folder);
                continue;
            }
            // Hidden entries are never indexed, so their changes are of no interest.
            if (event->len > 0 && event->name[0] == '.')
                continue;
            changedFolders.insert(folder->second);
        }
    }
    return overflowed;
}

} // namespace mdindex
