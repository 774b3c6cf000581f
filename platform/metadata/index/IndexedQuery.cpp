#include "platform/metadata/index/IndexedQuery.h"

#include "platform/metadata/extractors/SystemFiles.h"
#include "platform/metadata/index/IndexDatabase.h"
#include "platform/metadata/index/IndexLog.h"
#include "platform/metadata/index/IndexSettings.h"
#include "platform/metadata/index/IndexState.h"
#include "platform/metadata/index/ItemPaths.h"
#include "platform/metadata/index/QueryToSql.h"
#include "platform/metadata/query/QueryEvaluator.h"
#include "platform/metadata/query/QueryPlanner.h"
#include "platform/metadata/scan/ScopeWalker.h"
#include "platform/metadata/scan/SearchScope.h"
#include "utils/DirectoryReader.h"
#include "utils/NativePaths.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

namespace mdindex {

namespace {

// The path's bytes, or nothing when no item can have the name.
std::optional<std::string> nativeOf(const QString& path)
{
    const std::optional<QByteArray> bytes = paths::toNative(path);
    if (!bytes)
        return std::nullopt;
    return bytes->toStdString();
}

// The path with every link resolved, as bytes; nothing when nothing is there.
std::optional<std::string> canonicalOf(const QString& path)
{
    const std::optional<std::string> native = nativeOf(path);
    char resolved[PATH_MAX];
    if (!native || native->empty() || !::realpath(native->c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

// The path from the root on, beginning with "/"; nothing when the root does not hold it.
std::optional<QString> belowRoot(const QString& folder, const QString& root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/')) ? std::optional(folder) : std::nullopt;
    if (folder == root)
        return QString();
    if (folder.startsWith(root + QLatin1Char('/')))
        return folder.mid(root.size());
    return std::nullopt;
}

// True when a root holds the folder and the index holds what lies below it: no link and no
// hidden folder on the way from the root (the index follows no link and leaves hidden
// entries out, but a scan of a hidden folder lists its entries). Of nested roots ("/" and
// the removable volumes' folder) the innermost decides.
bool liesInsideRoot(const QString& folder, const QStringList& roots)
{
    const std::optional<std::string> native = nativeOf(folder);
    if (!native || scan::isPseudoFileSystemPath(*native) || extractors::isSystemPath(*native))
        return false;
    const QString* holder = nullptr;
    std::optional<QString> below;
    for (const QString& root : roots) {
        std::optional<QString> relative = belowRoot(folder, root);
        if (relative && (!holder || root.size() > holder->size())) {
            holder = &root;
            below = std::move(relative);
        }
    }
    if (!holder || below->contains(QLatin1String("/.")))
        return false;
    const std::optional<std::string> canonicalRoot = canonicalOf(*holder);
    const std::optional<std::string> canonical = canonicalOf(folder);
    const std::optional<std::string> belowNative = nativeOf(*below);
    if (!canonicalRoot || !canonical || !belowNative)
        return false;
    return *canonical == (*canonicalRoot == "/" ? *belowNative : *canonicalRoot + *belowNative);
}

void bindValue(Statement& statement, int index,
               const std::variant<std::int64_t, double, std::string>& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        statement.bind(index, *integer);
    else if (const auto* number = std::get_if<double>(&value))
        statement.bind(index, *number);
    else
        statement.bind(index, std::string_view(std::get<std::string>(value)));
}

struct Candidate
{
    std::string path;
    ItemAttributes::Kind kind;
};

constexpr size_t kBatchSize = 8192;
// Fewer candidates than this are judged on the calling thread alone.
constexpr size_t kCandidatesPerThread = 64;

// Whether the candidate, as it is on disk, matches the query; entry then holds its
// attributes. The index may lag behind the disk: a hit must still be there, as what it was.
bool judge(const Candidate& candidate, mdq::QueryEvaluator& evaluator, const mdq::QueryNode& query,
           ItemAttributes& entry)
{
    const std::string_view path = candidate.path;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view folder = slash == 0 ? std::string_view("/") : path.substr(0, slash);
    const std::string_view name = path.substr(slash + 1);
    entry.resetForEntry(folder, name, candidate.kind);
    if (!evaluator.matches(query, entry))
        return false;
    struct stat status = {};
    if (::lstat(candidate.path.c_str(), &status) != 0)
        return false;
    const ItemAttributes::Kind kind = ItemAttributes::kindOfMode(status.st_mode);
    if (kind == candidate.kind)
        return true;
    entry.resetForEntry(folder, name, kind);
    return evaluator.matches(query, entry);
}

// Each thread keeps its connection, with the pages it has read, for as long as the file is
// the same one (a rebuilt index is a new file).
struct ReaderConnection
{
    std::unique_ptr<IndexDatabase> database;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    // The folders' paths, remembered from query to query while nothing has written the
    // index in between (its data version tells).
    std::optional<ItemPaths> paths;
    std::int64_t dataVersion = -1;
};

ReaderConnection& threadReader()
{
    thread_local ReaderConnection reader;
    return reader;
}

void forgetReaderConnection()
{
    threadReader().paths.reset();
    threadReader().database.reset();
}

IndexDatabase* readerConnection()
{
    ReaderConnection& reader = threadReader();
    const QString path = databasePath();
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        forgetReaderConnection();
        return nullptr;
    }
    if (reader.database && reader.path == path && reader.device == status.st_dev &&
        reader.inode == status.st_ino)
        return reader.database.get();
    forgetReaderConnection();
    auto database = std::make_unique<IndexDatabase>();
    if (!database->open(path, IndexDatabase::Mode::ReadOnly))
        return nullptr;
    reader.database = std::move(database);
    reader.path = path;
    reader.device = status.st_dev;
    reader.inode = status.st_ino;
    return reader.database.get();
}

// The paths of the thread's connection's items.
ItemPaths& readerPaths(const IndexDatabase& database)
{
    ReaderConnection& reader = threadReader();
    Statement version = database.prepare("PRAGMA data_version");
    const std::int64_t current = version.step() ? version.integer(0) : -1;
    if (!reader.paths || current < 0 || current != reader.dataVersion) {
        reader.paths.emplace(database);
        reader.dataVersion = current;
    }
    return *reader.paths;
}

} // namespace

IndexedQuery::IndexedQuery(mdq::QueryNode query, const QStringList& sortingAttributes)
    : m_query(query), m_scan(std::move(query), sortingAttributes)
{
    for (const QString& name : sortingAttributes) {
        if (const std::optional<mdq::Attribute> attribute = mdq::attributeNamed(name))
            m_sortKeys.push_back(scan::SortKey{*attribute, false});
    }
}

void IndexedQuery::setSortOptionFlagsForAttribute(const QString& attribute, bool reverse)
{
    m_scan.setSortOptionFlagsForAttribute(attribute, reverse);
    const std::optional<mdq::Attribute> named = mdq::attributeNamed(attribute);
    for (scan::SortKey& key : m_sortKeys) {
        if (named && key.attribute == *named)
            key.reverse = reverse;
    }
}

void IndexedQuery::setSearchScope(const QStringList& folders)
{
    m_scope = folders;
    m_scan.setSearchScope(folders);
}

void IndexedQuery::setMaxCount(int count)
{
    m_maxCount = count;
    m_scan.setMaxCount(count);
}

bool IndexedQuery::execute()
{
    m_results.clear();
    m_fromIndex = false;
    if (indexEnabled()) {
        if (IndexDatabase* database = readerConnection()) {
            const std::optional<IndexState> state = readIndexState(*database);
            if (state && state->ready && executeFromIndex(*database, state->roots)) {
                m_fromIndex = true;
                return true;
            }
            if (!state || database->lastErrorIsCorruption())
                forgetReaderConnection();
        }
    }
    return m_scan.execute();
}

bool IndexedQuery::executeFromIndex(IndexDatabase& database, const QStringList& roots)
{
    // The scope as ranges of paths; the whole computer is every indexed item.
    std::string sql = "SELECT parent, name, kind FROM items WHERE parent != 0";
    std::vector<std::string> scope;
    bool wholeIndex = false;
    for (const QString& folder : scan::foldersToScan(m_scope)) {
        if (folder == QLatin1String("/")) {
            // Narrower roots stand for the whole computer. An index of the whole computer
            // leaves out the system trees, which a query that does not exclude system files
            // searches too: a scan answers it.
            if (roots.contains(QLatin1String("/")) && !mdq::excludesSystemFiles(m_query))
                return false;
            wholeIndex = true;
            continue;
        }
        if (!liesInsideRoot(folder, roots))
            return false;
        scope.push_back(*nativeOf(folder));
    }
    if (!wholeIndex && scope.empty())
        return false;
    const std::optional<SqlCondition> condition = candidateCondition(m_query);
    if (condition)
        sql += " AND (" + condition->sql + ")";

    Statement statement = database.prepare(sql);
    if (!statement.valid())
        return false;
    if (condition) {
        int parameter = 1;
        for (const auto& value : condition->values)
            bindValue(statement, parameter++, value);
    }
    // The items keep their folders' numbers: the folders' paths tell whether they lie in
    // the scope and make the items' paths.
    ItemPaths& paths = readerPaths(database);
    std::unordered_map<std::int64_t, bool> folderInScope;
    auto inScope = [&](std::int64_t folder, const std::string& path) {
        if (wholeIndex)
            return true;
        const auto [known, added] = folderInScope.try_emplace(folder, false);
        if (added) {
            known->second = std::any_of(scope.begin(), scope.end(), [&](const std::string& top) {
                return path == top || (path.starts_with(top) && path[top.size()] == '/');
            });
        }
        return known->second;
    };

    // Candidates are judged in batches, on several threads when there are many.
    const int workers = scan::scanWorkerCount();
    std::vector<mdq::QueryEvaluator> evaluators(static_cast<size_t>(workers));
    std::vector<scan::ResultCollector> collectors(size_t(workers),
                                                  scan::ResultCollector(m_sortKeys, m_maxCount));
    std::vector<Candidate> batch;
    bool more = true;
    while (more) {
        batch.clear();
        while (batch.size() < kBatchSize && (more = statement.step())) {
            const std::int64_t parent = statement.integer(0);
            const std::string* folder = paths.pathOf(parent);
            if (!folder || !inScope(parent, *folder))
                continue;
            batch.push_back(Candidate{dirs::childPath(*folder, statement.text(1)),
                                      ItemAttributes::Kind(statement.integer(2))});
        }
        std::atomic<size_t> next = 0;
        auto work = [&](int worker) {
            ItemAttributes entry;
            for (size_t i; (i = next.fetch_add(1)) < batch.size();) {
                if (judge(batch[i], evaluators[size_t(worker)], m_query, entry))
                    collectors[size_t(worker)].add(std::move(entry));
            }
        };
        const int threads = batch.size() < kCandidatesPerThread ? 1 : workers;
        std::vector<std::jthread> helpers;
        for (int worker = 1; worker < threads; ++worker)
            helpers.emplace_back(work, worker);
        work(0);
    }
    if (statement.error() != 0) {
        qCWarning(lcIndex, "Metadata index query failed (%d); scanning instead", statement.error());
        return false;
    }
    for (size_t i = 1; i < collectors.size(); ++i)
        collectors.front().merge(std::move(collectors[i]));
    m_results = collectors.front().takeResults();
    return true;
}

int IndexedQuery::resultCount() const
{
    return m_fromIndex ? int(m_results.size()) : m_scan.resultCount();
}

std::shared_ptr<MDItem> IndexedQuery::resultAtIndex(int index) const
{
    if (!m_fromIndex)
        return m_scan.resultAtIndex(index);
    if (index < 0 || size_t(index) >= m_results.size())
        return nullptr;
    return m_results[size_t(index)];
}

std::unique_ptr<MDQuery> createQuery(mdq::QueryNode query, const QStringList& sortingAttributes)
{
    if (!indexEnabled())
        return std::make_unique<scan::ScanQuery>(std::move(query), sortingAttributes);
    return std::make_unique<IndexedQuery>(std::move(query), sortingAttributes);
}

} // namespace mdindex
