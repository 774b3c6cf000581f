// Change notifications for the index's folders (inotify), within a budget of watches: at
// most a quarter of the user's limit (fs.inotify.max_user_watches) and never more than 8192,
// so that other programs keep theirs. Folders beyond the budget are kept current by the
// periodic rescan alone.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

namespace mdindex {

class IndexWatcher
{
public:
    IndexWatcher();
    ~IndexWatcher();
    IndexWatcher(const IndexWatcher&) = delete;
    IndexWatcher& operator=(const IndexWatcher&) = delete;

    // The descriptor to poll for events; -1 when inotify is unavailable.
    int descriptor() const { return m_descriptor; }

    // Watches the folder when the budget allows (a folder watched already costs nothing).
    void watch(const std::string& folder);

    // Reads the pending events and adds the folders whose entries changed. True when the
    // kernel dropped events, so that only a full pass can catch up.
    bool readEvents(std::set<std::string>& changedFolders);

    int watchCount() const { return int(m_folders.size()); }
    static int watchBudget();

private:
    int m_descriptor = -1;
    int m_budget = 0;
    std::unordered_map<int, std::string> m_folders;
};

} // namespace mdindex
