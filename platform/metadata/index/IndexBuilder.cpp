#include "platform/metadata/index/IndexBuilder.h"

#include "platform/metadata/ItemAttributes.h"
#include "platform/metadata/UniformTypes.h"
#include "platform/metadata/extractors/SystemFiles.h"
#include "platform/metadata/extractors/UserTags.h"
#include "platform/metadata/index/IndexText.h"
#include "platform/metadata/scan/ScopeWalker.h"
#include "utils/DirectoryReader.h"

#include <QFile>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace mdindex {

namespace {

using Kind = ItemAttributes::Kind;

// Changes written per transaction: large enough to write quickly, small enough that the
// write lock is never held for long. A first build, which no query reads yet, writes in
// larger ones.
constexpr int kChangesPerTransaction = 2000;
constexpr int kChangesPerBulkTransaction = 50000;
// Threads that read a first build's folders, and how many folders they may read ahead.
constexpr int kScanThreads = 3;
constexpr size_t kScansInFlight = 32;

std::int64_t stampOf(const struct stat& status)
{
    return std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

std::string_view nameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace

IndexBuilder::IndexBuilder(IndexDatabase& database, QStringList roots, QString excludedFolder)
    : m_database(database), m_roots(std::move(roots)),
      m_excluded(QFile::encodeName(excludedFolder).toStdString())
{
    for (QString& root : m_roots) {
        std::string path = QFile::encodeName(root).toStdString();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        root = QFile::decodeName(path.c_str());
        m_rootList.push_back(path);
        m_rootPaths.insert(std::move(path));
    }
}

void IndexBuilder::setFolderVisitor(std::function<void(const std::string&)> visitor)
{
    m_visitFolder = std::move(visitor);
}

bool IndexBuilder::prepareStatements()
{
    if (m_children.valid())
        return true;
    m_children = m_database.prepare(
        "SELECT id, name, kind, size, stamp, listed FROM items WHERE parent = ?");
    m_byId =
        m_database.prepare("SELECT id, name, kind, size, stamp, listed FROM items WHERE id = ?");
    m_insert = m_database.prepare("INSERT INTO items(parent, name, kind, size, stamp, type, names) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    m_update = m_database.prepare(
        "UPDATE items SET kind = ?, size = ?, stamp = ?, type = ?, names = ? WHERE id = ?");
    m_setListed = m_database.prepare("UPDATE items SET listed = ?, stamp = ? WHERE id = ?");
    m_deleteWords = m_database.prepare("DELETE FROM words WHERE rowid = ?");
    m_insertWords = m_database.prepare("INSERT INTO words(rowid, tokens) VALUES (?, ?)");
    m_insertGrams = m_database.prepare("INSERT INTO name_grams(rowid, names) VALUES (?, ?)");
    m_deleteGrams = m_database.prepare(
        "INSERT INTO name_grams(name_grams, rowid, names) VALUES ('delete', ?, ?)");
    m_namesOf = m_database.prepare("SELECT coalesce(names, name) FROM items WHERE id = ?");
    m_insertType = m_database.prepare("INSERT OR IGNORE INTO types(type, tree) VALUES (?, ?)");
    m_typeId = m_database.prepare("SELECT id FROM types WHERE type = ?");
    m_selectTree = m_database.prepare(
        "WITH RECURSIVE tree(id) AS (VALUES (?) UNION ALL "
        "SELECT items.id FROM items JOIN tree ON items.parent = tree.id) "
        "SELECT items.id, coalesce(items.names, items.name) FROM items JOIN tree USING (id)");
    m_deleteItem = m_database.prepare("DELETE FROM items WHERE id = ?");
    m_paths.emplace(m_database);
    return m_children.valid() && m_byId.valid() && m_insert.valid() && m_update.valid() &&
           m_setListed.valid() && m_deleteWords.valid() && m_insertWords.valid() &&
           m_insertGrams.valid() && m_deleteGrams.valid() && m_namesOf.valid() &&
           m_insertType.valid() && m_typeId.valid() && m_selectTree.valid() && m_deleteItem.valid();
}

bool IndexBuilder::fail()
{
    if (m_database.lastErrorIsCorruption())
        m_corrupted = true;
    if (m_inTransaction)
        m_database.execute("ROLLBACK");
    m_inTransaction = false;
    return false;
}

bool IndexBuilder::noteChange()
{
    if (!m_inTransaction) {
        if (!m_database.begin())
            return false;
        m_inTransaction = true;
        m_changesInTransaction = 0;
    }
    if (++m_changesInTransaction >=
        (m_bulk ? kChangesPerBulkTransaction : kChangesPerTransaction)) {
        if (!m_database.commit())
            return false;
        m_inTransaction = false;
    }
    return true;
}

bool IndexBuilder::isExcluded(const std::string& path) const
{
    if (!m_excluded.empty() &&
        (path == m_excluded || (path.starts_with(m_excluded) && path[m_excluded.size()] == '/')))
        return true;
    return scan::isPseudoFileSystemPath(path) || extractors::isSystemPath(path);
}

IndexBuilder::Row IndexBuilder::rowFrom(const Statement& statement, const std::string& path) const
{
    return Row{statement.integer(0),
               path,
               int(statement.integer(2)),
               statement.isNull(3) ? std::nullopt : std::optional(statement.integer(3)),
               statement.integer(4),
               statement.isNull(5) ? std::nullopt : std::optional(statement.integer(5))};
}

std::optional<IndexBuilder::Row> IndexBuilder::rowAtPath(const std::string& path)
{
    const std::optional<std::int64_t> id = m_paths->idAt(path, m_rootList);
    if (!id)
        return std::nullopt;
    m_byId.bind(1, *id);
    std::optional<Row> row;
    if (m_byId.step())
        row = rowFrom(m_byId, path);
    m_byId.reset();
    return row;
}

bool IndexBuilder::ensureRoots(std::vector<PendingFolder>& pending)
{
    for (const QString& root : m_roots) {
        const std::string path = QFile::encodeName(root).toStdString();
        struct stat status = {};
        const bool isFolder = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        std::optional<Row> row = rowAtPath(path);
        if (!isFolder) {
            // A root that is gone (an unmounted volume) takes its items with it.
            if (row && (!noteChange() || !removeSubtree(row->id)))
                return false;
            continue;
        }
        if (!row) {
            if (!noteChange())
                return false;
            Row inserted;
            if (!insertEntry(0, path, path, int(Kind::Directory), status, -1, inserted))
                return false;
            row = inserted;
        }
        pending.push_back(PendingFolder{std::move(*row), true});
    }
    return true;
}

bool IndexBuilder::synchronize()
{
    // Into an empty index no lookup needs the folder index until the end, and making it
    // once from the whole table is cheaper than keeping it up with every insert.
    Statement anyItem = m_database.prepare("SELECT 1 FROM items LIMIT 1");
    const bool deferFolderIndex = m_bulk && anyItem.valid() && !anyItem.step() &&
                                  anyItem.error() == 0 &&
                                  m_database.execute("DROP INDEX IF EXISTS items_parent");
    if (!prepareStatements())
        return fail();
    std::vector<PendingFolder> pending;
    if (!ensureRoots(pending) || !run(std::move(pending)))
        return fail();
    // Such a build also merges each text table into one segment, which its lookups then
    // read at once.
    return !deferFolderIndex ||
           (m_database.execute("INSERT INTO name_grams(name_grams) VALUES ('optimize')") &&
            m_database.execute("INSERT INTO words(words) VALUES ('optimize')") &&
            m_database.execute(kCreateFolderIndex)) ||
           fail();
}

bool IndexBuilder::refreshFolders(const std::vector<std::string>& folders)
{
    if (!prepareStatements())
        return fail();
    std::vector<PendingFolder> pending;
    for (const std::string& folder : folders) {
        if (std::optional<Row> row = rowAtPath(folder); row && row->kind == int(Kind::Directory)) {
            // Listed again whatever its modification time says.
            row->listed.reset();
            pending.push_back(PendingFolder{std::move(*row), false});
        }
    }
    return run(std::move(pending));
}

// Helper threads that read the folders a first build adds (the system calls and the
// extraction of each entry), while the builder's thread writes what they read. Threads
// inherit the builder's CPU and I/O priority.
class IndexBuilder::FolderScanner
{
public:
    FolderScanner(const IndexBuilder& builder, int threads) : m_builder(builder)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~FolderScanner()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void submit(PendingFolder folder)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(std::move(folder));
        }
        m_changed.notify_all();
    }

    // The next folder read, waiting for one.
    FolderScan takeFinished()
    {
        std::unique_lock lock(m_mutex);
        m_finishedChanged.wait(lock, [this] { return !m_finished.empty(); });
        FolderScan scan = std::move(m_finished.front());
        m_finished.pop_front();
        return scan;
    }

private:
    void work()
    {
        ItemAttributes attributes;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            PendingFolder folder = std::move(m_waiting.front());
            m_waiting.pop_front();
            lock.unlock();
            FolderScan scan = m_builder.scanFreshFolder(std::move(folder), attributes);
            lock.lock();
            m_finished.push_back(std::move(scan));
            m_finishedChanged.notify_one();
        }
    }

    const IndexBuilder& m_builder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_finishedChanged;
    std::deque<PendingFolder> m_waiting;
    std::deque<FolderScan> m_finished;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

bool IndexBuilder::run(std::vector<PendingFolder> pending)
{
    // A first build reads its new folders on helper threads, a few folders ahead of the
    // writing; every other folder is brought up to date here, as it is compared with the
    // index.
    std::optional<FolderScanner> scanner;
    if (m_bulk)
        scanner.emplace(*this, kScanThreads);
    size_t inFlight = 0;
    for (;;) {
        if (m_stop && m_stop->load())
            break;
        while (scanner && inFlight < kScansInFlight && !pending.empty() && pending.back().fresh) {
            scanner->submit(std::move(pending.back()));
            pending.pop_back();
            ++inFlight;
        }
        if (!pending.empty() && !(scanner && pending.back().fresh)) {
            PendingFolder folder = std::move(pending.back());
            pending.pop_back();
            if (!syncFolder(folder, pending))
                return fail();
            continue;
        }
        if (inFlight == 0)
            break;
        const FolderScan scan = scanner->takeFinished();
        --inFlight;
        if (!writeScan(scan, pending))
            return fail();
    }
    if (m_inTransaction) {
        if (!m_database.commit())
            return fail();
        m_inTransaction = false;
    }
    return true;
}

IndexBuilder::FolderScan IndexBuilder::scanFreshFolder(PendingFolder folder,
                                                       ItemAttributes& attributes) const
{
    FolderScan scan;
    scan.folder = std::move(folder);
    const std::string& path = scan.folder.row.path;
    dirs::DirectoryReader directory =
        dirs::DirectoryReader::open(path.c_str(), dirs::Links::DoNotFollow);
    struct stat own = {};
    if (!directory.isOpen() || ::fstat(directory.fd(), &own) != 0)
        return scan;
    scan.opened = true;
    scan.ownStamp = stampOf(own);
    const bool keepsTags = extractors::supportsUserAttributes(directory.fd());
    while (const dirent* found = directory.next()) {
        if (found->d_name[0] == '.')
            continue;
        const std::string child = dirs::childPath(path, found->d_name);
        struct stat status = {};
        if (isExcluded(child) ||
            ::fstatat(directory.fd(), found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::optional<dirs::EntryType> listed = dirs::listedType(*found);
        const int kind = int(listed ? *listed : ItemAttributes::kindOfMode(status.st_mode));
        scan.entries.push_back(
            ScannedEntry{found->d_name, kind,
                         readEntry(attributes, child, kind, status, directory.fd(), keepsTags)});
    }
    scan.listingFailed = directory.error() != 0;
    return scan;
}

bool IndexBuilder::writeScan(const FolderScan& scan, std::vector<PendingFolder>& pending)
{
    // Unreadable folders keep no entries.
    if (!scan.opened)
        return true;
    const Row& folder = scan.folder.row;
    for (const ScannedEntry& entry : scan.entries) {
        Row inserted;
        if (!noteChange() || !insertValues(folder.id, dirs::childPath(folder.path, entry.name),
                                           entry.name, entry.kind, entry.values, inserted))
            return false;
        if (entry.kind == int(Kind::Directory))
            pending.push_back(PendingFolder{std::move(inserted), true, true});
    }
    // A folder whose listing failed is listed again by the next pass.
    if (!scan.listingFailed) {
        if (!noteChange())
            return false;
        m_setListed.bind(1, scan.ownStamp).bind(2, scan.ownStamp).bind(3, folder.id);
        if (!m_setListed.run())
            return false;
    }
    if (m_visitFolder)
        m_visitFolder(folder.path);
    return true;
}

bool IndexBuilder::syncFolder(const PendingFolder& folder, std::vector<PendingFolder>& pending)
{
    const std::string& path = folder.row.path;
    // A root may be a link the user named; below it nothing is followed.
    dirs::DirectoryReader directory = dirs::DirectoryReader::open(
        path.c_str(), m_rootPaths.contains(path) ? dirs::Links::Follow : dirs::Links::DoNotFollow);
    const int descriptor = directory.fd();
    struct stat own = {};
    if (!directory.isOpen() || ::fstat(descriptor, &own) != 0) {
        // Unreadable folders keep no entries; vanished ones go with their parent's listing.
        return true;
    }

    // One call per folder instead of one per file where no file can have tags.
    m_folderKeepsTags = extractors::supportsUserAttributes(descriptor);

    std::unordered_map<std::string, Row> known;
    bool readFailed = false;
    if (!folder.fresh) {
        m_children.bind(1, folder.row.id);
        while (m_children.step()) {
            std::string name(m_children.text(1));
            Row row = rowFrom(m_children, dirs::childPath(path, name));
            known.emplace(std::move(name), std::move(row));
        }
        readFailed = m_children.error() != 0;
        m_children.reset();
    }
    if (readFailed)
        return false;

    auto visitEntry = [&](const std::string& name, std::optional<Kind> listedKind) -> bool {
        const std::string child = dirs::childPath(path, name);
        if (isExcluded(child))
            return true;
        struct stat status = {};
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const auto found = known.find(name);
            return found == known.end() || (noteChange() && removeSubtree(found->second.id));
        }
        const int kind = int(listedKind ? *listedKind : ItemAttributes::kindOfMode(status.st_mode));
        const auto found = known.find(name);
        if (found == known.end()) {
            Row inserted;
            if (!noteChange() ||
                !insertEntry(folder.row.id, child, name, kind, status, descriptor, inserted))
                return false;
            if (kind == int(Kind::Directory))
                pending.push_back(PendingFolder{std::move(inserted), true, true});
            return true;
        }
        Row& row = found->second;
        if (row.kind != kind) {
            // A file replaced by a folder (or the other way round) starts afresh.
            Row inserted;
            if (!noteChange() || !removeSubtree(row.id) ||
                !insertEntry(folder.row.id, child, name, kind, status, descriptor, inserted))
                return false;
            if (kind == int(Kind::Directory))
                pending.push_back(PendingFolder{std::move(inserted), true, true});
            return true;
        }
        // Sizes are kept for files only.
        const std::int64_t size = kind == int(Kind::File) ? std::int64_t(status.st_size) : -1;
        if (kind != int(Kind::Directory) &&
            (row.stamp != stampOf(status) || row.size.value_or(-1) != size)) {
            if (!noteChange() || !updateEntry(row, kind, status, descriptor))
                return false;
        }
        if (kind == int(Kind::Directory) && folder.deep)
            pending.push_back(PendingFolder{row, true});
        return true;
    };

    bool ok = true;
    if (folder.row.listed != stampOf(own)) {
        std::unordered_set<std::string> seen;
        while (const dirent* found = directory.next()) {
            if (found->d_name[0] == '.')
                continue;
            const std::string name(found->d_name);
            seen.insert(name);
            if (!visitEntry(name, dirs::listedType(*found))) {
                ok = false;
                break;
            }
        }
        // A folder whose listing failed keeps its entries until it lists again.
        if (ok && directory.error() != 0)
            return true;
        for (auto it = known.begin(); ok && it != known.end(); ++it) {
            if (!seen.contains(it->first))
                ok = noteChange() && removeSubtree(it->second.id);
        }
        if (ok) {
            ok = noteChange();
            if (ok) {
                m_setListed.bind(1, stampOf(own)).bind(2, stampOf(own)).bind(3, folder.row.id);
                ok = m_setListed.run();
            }
        }
    } else {
        for (const auto& [name, row] : known) {
            if (!(ok = visitEntry(name, std::nullopt)))
                break;
        }
    }
    if (ok && m_visitFolder)
        m_visitFolder(path);
    return ok;
}

IndexBuilder::EntryValues IndexBuilder::readEntry(ItemAttributes& attributes,
                                                  const std::string& path, int kind,
                                                  const struct stat& status, int folderDescriptor,
                                                  bool folderKeepsTags)
{
    EntryValues values;
    if (kind == int(Kind::File))
        values.size = std::int64_t(status.st_size);
    values.stamp = stampOf(status);

    attributes.resetForEntry(folderOf(path), nameOf(path), Kind(kind), folderDescriptor);
    values.type = attributes.value(mdq::Attribute::ContentType).toString();
    const std::string_view name = nameOf(path);
    std::string names = foldedForIndex(name);
    const QByteArray display = attributes.value(mdq::Attribute::DisplayName).toString().toUtf8();
    if (viewOf(display) != name) {
        names.push_back('\n');
        names += foldedForIndex(viewOf(display));
    }
    if (names != name)
        values.names = std::move(names);

    std::unordered_set<std::string> tokens;
    for (const mdq::Attribute list : {mdq::Attribute::OMUserTags, mdq::Attribute::Keywords}) {
        if (list == mdq::Attribute::OMUserTags && folderDescriptor >= 0 && !folderKeepsTags)
            continue;
        for (const QString& element : attributes.value(list).toStringList())
            collectWordTokens(viewOf(element.toUtf8()), tokens);
    }
    std::string_view text;
    if (attributes.utf8Text(mdq::Attribute::TextContent, text) ==
        mdq::AttributeSource::TextLookup::Found)
        collectWordTokens(text, tokens);
    for (const std::string& token : tokens) {
        if (!values.tokens.empty())
            values.tokens.push_back(' ');
        values.tokens += token;
    }
    return values;
}

std::optional<std::int64_t> IndexBuilder::typeNumber(const QString& type)
{
    if (const auto found = m_typeNumbers.constFind(type); found != m_typeNumbers.cend())
        return *found;
    const QByteArray name = type.toUtf8();
    // Bounded by "|" on both sides, so that one type is found by a plain text search.
    const QByteArray tree = "|" + uti::conformanceTree(type).join(QLatin1Char('|')).toUtf8() + "|";
    m_insertType.bind(1, viewOf(name)).bind(2, viewOf(tree));
    if (!m_insertType.run())
        return std::nullopt;
    m_typeId.bind(1, viewOf(name));
    std::optional<std::int64_t> number;
    if (m_typeId.step())
        number = m_typeId.integer(0);
    m_typeId.reset();
    if (number)
        m_typeNumbers.insert(type, *number);
    return number;
}

bool IndexBuilder::writeWords(std::int64_t id, const EntryValues& values, bool replacing)
{
    if (replacing) {
        m_deleteWords.bind(1, id);
        if (!m_deleteWords.run())
            return false;
    }
    if (values.tokens.empty())
        return true;
    m_insertWords.bind(1, id).bind(2, std::string_view(values.tokens));
    return m_insertWords.run();
}

namespace {

// Binds the attribute columns (type, names) from the first index on.
void bindValues(Statement& statement, int first, std::int64_t type,
                const std::optional<std::string>& names)
{
    statement.bind(first, type);
    if (names)
        statement.bind(first + 1, std::string_view(*names));
}

} // namespace

bool IndexBuilder::insertEntry(std::int64_t parent, const std::string& path, std::string_view name,
                               int kind, const struct stat& status, int folderDescriptor,
                               Row& inserted)
{
    return insertValues(
        parent, path, name, kind,
        readEntry(m_attributes, path, kind, status, folderDescriptor, m_folderKeepsTags), inserted);
}

bool IndexBuilder::insertValues(std::int64_t parent, const std::string& path, std::string_view name,
                                int kind, const EntryValues& values, Row& inserted)
{
    const std::optional<std::int64_t> type = typeNumber(values.type);
    if (!type)
        return false;
    m_insert.bind(1, parent).bindBlob(2, name).bind(3, std::int64_t(kind));
    if (values.size)
        m_insert.bind(4, *values.size);
    m_insert.bind(5, values.stamp);
    bindValues(m_insert, 6, *type, values.names);
    if (!m_insert.run())
        return false;
    inserted = Row{m_database.lastInsertId(), path, kind, values.size, values.stamp, std::nullopt};
    m_insertGrams.bind(1, inserted.id)
        .bind(2, values.names ? std::string_view(*values.names) : name);
    return m_insertGrams.run() && writeWords(inserted.id, values, false);
}

bool IndexBuilder::updateEntry(const Row& row, int kind, const struct stat& status,
                               int folderDescriptor)
{
    const EntryValues values =
        readEntry(m_attributes, row.path, kind, status, folderDescriptor, m_folderKeepsTags);
    const std::optional<std::int64_t> type = typeNumber(values.type);
    if (!type)
        return false;
    // A mail message's subject may have changed its display name.
    m_namesOf.bind(1, row.id);
    const std::string oldNames = m_namesOf.step() ? std::string(m_namesOf.text(0)) : std::string();
    m_namesOf.reset();
    const std::string_view names =
        values.names ? std::string_view(*values.names) : nameOf(row.path);
    if (oldNames != names) {
        m_deleteGrams.bind(1, row.id).bind(2, std::string_view(oldNames));
        m_insertGrams.bind(1, row.id).bind(2, names);
        if (!m_deleteGrams.run() || !m_insertGrams.run())
            return false;
    }
    m_update.bind(1, std::int64_t(kind));
    if (values.size)
        m_update.bind(2, *values.size);
    m_update.bind(3, values.stamp);
    bindValues(m_update, 4, *type, values.names);
    m_update.bind(6, row.id);
    return m_update.run() && writeWords(row.id, values, true);
}

bool IndexBuilder::removeSubtree(std::int64_t id)
{
    m_selectTree.bind(1, id);
    std::vector<std::pair<std::int64_t, std::string>> removed;
    while (m_selectTree.step())
        removed.emplace_back(m_selectTree.integer(0), std::string(m_selectTree.text(1)));
    const bool listed = m_selectTree.error() == 0;
    m_selectTree.reset();
    if (!listed)
        return false;
    for (const auto& [item, names] : removed) {
        m_deleteGrams.bind(1, item).bind(2, std::string_view(names));
        m_deleteWords.bind(1, item);
        m_deleteItem.bind(1, item);
        if (!m_deleteGrams.run() || !m_deleteWords.run() || !m_deleteItem.run())
            return false;
    }
    return true;
}

std::int64_t IndexBuilder::itemCount() const
{
    Statement count = m_database.prepare("SELECT count(*) FROM items WHERE parent != 0");
    return count.step() ? count.integer(0) : 0;
}

} // namespace mdindex
