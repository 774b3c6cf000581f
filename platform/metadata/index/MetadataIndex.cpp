#include "platform/metadata/index/MetadataIndex.h"

#include "platform/metadata/index/IndexBuilder.h"
#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexLog.h"
#include "platform/metadata/index/IndexSettings.h"
#include "platform/metadata/index/IndexState.h"
#include "platform/metadata/index/IndexWatcher.h"
#include "utils/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace mdindex {

namespace {

constexpr auto kRescanInterval = std::chrono::minutes(5);
// Changes are gathered this long after the first notification, so that a burst of writes
// makes one update.
constexpr auto kSettleTime = std::chrono::milliseconds(200);

// The I/O priority class "idle" of ioprio_set(2).
constexpr int kIoPriorityWhoProcess = 1;
constexpr int kIoPriorityClassIdle = 3;
constexpr int kIoPriorityClassShift = 13;

void lowerThreadPriority()
{
    const auto thread = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(thread), 19);
    ::syscall(SYS_ioprio_set, kIoPriorityWhoProcess, thread,
              kIoPriorityClassIdle << kIoPriorityClassShift);
}

// The database and the passes over it, for one thread.
class IndexMaintainer
{
public:
    IndexMaintainer() : m_path(databasePath()), m_roots(indexRoots()) {}

    bool open()
    {
        QDir().mkpath(indexFolder());
        QFile::setPermissions(indexFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        if (!m_database.open(m_path, IndexDatabase::Mode::ReadWrite))
            return recreate();
        // An index of other roots is of no use: start afresh.
        const std::optional<IndexState> state = readIndexState(m_database);
        if (state && state->roots != m_roots)
            return recreate();
        return true;
    }

    bool fullPass(IndexWatcher* watcher, const std::atomic<bool>* stop)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<IndexState> state = readIndexState(m_database);
            const bool firstBuild = !state || !state->ready;
            if (firstBuild)
                writeIndexState(m_database, IndexState{false, m_roots, 0, {}});
            QElapsedTimer timer;
            timer.start();
            IndexBuilder builder = makeBuilder(watcher, stop);
            // A first build that breaks off is simply done again, so it need not wait for
            // the disk.
            builder.setBulk(firstBuild);
            m_database.execute(firstBuild ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
            const bool synchronized = builder.synchronize();
            const bool brokenOff = stop && stop->load() && firstBuild;
            if (synchronized && !brokenOff) {
                const std::int64_t items = builder.itemCount();
                writeIndexState(m_database,
                                IndexState{true, m_roots, items, Clock::currentDateTime()});
                if (firstBuild) {
                    // Its pages go into the database file without waiting for the disk
                    // either: the kernel writes them back in its own time.
                    m_database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
                    qCInfo(lcIndex, "Metadata index ready: %lld items in %.1f s",
                           static_cast<long long>(items), double(timer.elapsed()) / 1000.0);
                }
            }
            m_database.execute("PRAGMA synchronous=NORMAL");
            if (synchronized)
                return true;
            if (!builder.corrupted() || !recreate())
                break;
        }
        qCWarning(lcIndex, "Metadata index could not be written: %s", qPrintable(m_path));
        return false;
    }

    bool refresh(const std::set<std::string>& folders, IndexWatcher* watcher,
                 const std::atomic<bool>* stop)
    {
        IndexBuilder builder = makeBuilder(watcher, stop);
        if (builder.refreshFolders({folders.begin(), folders.end()}))
            return true;
        if (builder.corrupted() && recreate())
            return fullPass(watcher, stop);
        return false;
    }

private:
    IndexBuilder makeBuilder(IndexWatcher* watcher, const std::atomic<bool>* stop)
    {
        IndexBuilder builder(m_database, m_roots, indexFolder());
        builder.setStopFlag(stop);
        if (watcher)
            builder.setFolderVisitor([watcher](const std::string& path) { watcher->watch(path); });
        return builder;
    }

    bool recreate()
    {
        qCInfo(lcIndex, "Metadata index rebuilt from scratch: %s", qPrintable(m_path));
        m_database.close();
        IndexDatabase::removeFiles(m_path);
        return m_database.open(m_path, IndexDatabase::Mode::ReadWrite);
    }

    QString m_path;
    QStringList m_roots;
    IndexDatabase m_database;
};

class BackgroundIndexer
{
public:
    BackgroundIndexer() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_thread = std::thread([this] { run(); });
    }

    ~BackgroundIndexer()
    {
        m_stop = true;
        const std::uint64_t one = 1;
        if (m_wake >= 0 && ::write(m_wake, &one, sizeof one) < 0) {
            // The thread still sees the flag at its next wake-up.
        }
        m_thread.join();
        if (m_wake >= 0)
            ::close(m_wake);
    }

private:
    void run()
    {
        lowerThreadPriority();
        IndexMaintainer maintainer;
        if (!maintainer.open()) {
            qCWarning(lcIndex, "Metadata index could not be opened: %s",
                      qPrintable(databasePath()));
            return;
        }
        IndexWatcher watcher;
        maintainer.fullPass(&watcher, &m_stop);
        using SteadyClock = std::chrono::steady_clock;
        SteadyClock::time_point nextPass = SteadyClock::now() + kRescanInterval;
        // While changes wait: when they are written.
        bool settling = false;
        SteadyClock::time_point settleUntil;
        std::set<std::string> changed;
        while (!m_stop) {
            const SteadyClock::time_point due =
                settling ? std::min(settleUntil, nextPass) : nextPass;
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - SteadyClock::now());
            pollfd descriptors[2] = {{m_wake, POLLIN, 0}, {watcher.descriptor(), POLLIN, 0}};
            ::poll(descriptors, 2, int(std::max<std::int64_t>(0, wait.count())));
            if (m_stop)
                break;
            if (descriptors[1].revents & POLLIN) {
                if (watcher.readEvents(changed)) {
                    changed.clear();
                    nextPass = SteadyClock::now();
                }
                if (!changed.empty() && !settling) {
                    settling = true;
                    settleUntil = SteadyClock::now() + kSettleTime;
                }
            }
            const SteadyClock::time_point now = SteadyClock::now();
            if (settling && now >= settleUntil) {
                maintainer.refresh(changed, &watcher, &m_stop);
                changed.clear();
                settling = false;
            }
            if (now >= nextPass) {
                maintainer.fullPass(&watcher, &m_stop);
                nextPass = SteadyClock::now() + kRescanInterval;
            }
        }
    }

    std::atomic<bool> m_stop = false;
    int m_wake = -1;
    std::thread m_thread;
};

std::unique_ptr<BackgroundIndexer>& backgroundIndexer()
{
    static std::unique_ptr<BackgroundIndexer> indexer;
    return indexer;
}

} // namespace

void MetadataIndex::start()
{
    if (!indexEnabled() || backgroundIndexer())
        return;
    backgroundIndexer() = std::make_unique<BackgroundIndexer>();
    // Ended at the latest while the application object goes, when everything the thread
    // uses is still there.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [] { MetadataIndex::stop(); });
        qAddPostRoutine([] { MetadataIndex::stop(); });
    }
}

void MetadataIndex::stop()
{
    backgroundIndexer().reset();
}

bool MetadataIndex::synchronizeNow()
{
    IndexMaintainer maintainer;
    return maintainer.open() && maintainer.fullPass(nullptr, nullptr);
}

} // namespace mdindex
