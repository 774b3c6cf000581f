#include "platform/metadata/index/IndexDatabase.h"

#include <QFile>
#include <sqlite3.h>

namespace mdindex {

namespace {

constexpr char kSchemaVersion[] = "4";

// Each item is kept by its folder and its name (a root's name is its whole path), so a path
// is stored once, in pieces, and rebuilt on output. Names are folded before they are
// indexed, so the trigram table compares them as they are; the folded names are stored
// only where they differ from the name (case, diacritics, a mail subject). The trigram
// table keeps no text of its own and no positions: its lookups are single trigrams. The
// builder writes the text tables itself, a row at a time: a trigger would open a statement
// savepoint on every insert, and the text tables flush their pending data at each. Words
// are runs of letters and digits that the index writes separated by spaces; every other
// character class counts as part of a word, so the tokenizer keeps each run whole; their
// text is kept, since removing a row of them needs it. Types are numbered.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS items(
    id INTEGER PRIMARY KEY,
    parent INTEGER NOT NULL,
    name BLOB NOT NULL,
    kind INTEGER NOT NULL,
    size INTEGER,
    stamp INTEGER,
    listed INTEGER,
    type INTEGER,
    names TEXT);
CREATE TABLE IF NOT EXISTS types(id INTEGER PRIMARY KEY, type TEXT NOT NULL UNIQUE,
                                 tree TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS name_grams USING fts5(
    names, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 1');
CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(
    tokens, detail=none, columnsize=0,
    tokenize="unicode61 remove_diacritics 0 categories 'L* N* Co Cn M* P* S*'");
)sql";

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql)
{
    if (!db ||
        sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK) {
        m_error = db ? sqlite3_errcode(db) : SQLITE_MISUSE;
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_error(other.m_error)
{}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_error = other.m_error;
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (m_statement)
        sqlite3_bind_double(m_statement, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    if (m_statement)
        sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes)
{
    if (m_statement)
        sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (m_statement)
        sqlite3_bind_null(m_statement, index);
    return *this;
}

bool Statement::step()
{
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        m_error = sqlite3_extended_errcode(sqlite3_db_handle(m_statement)) & 0xff;
    return false;
}

bool Statement::run()
{
    while (step()) {
    }
    const bool ok = m_statement && m_error == SQLITE_OK;
    reset();
    return ok;
}

void Statement::reset()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::string_view Statement::text(int column) const
{
    // Blob and text columns alike: the bytes as stored.
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(static_cast<const char*>(data), size_t(size))
                : std::string_view();
}

IndexDatabase::~IndexDatabase()
{
    close();
}

bool IndexDatabase::open(const QString& path, Mode mode)
{
    close();
    const QByteArray file = QFile::encodeName(path);
    const int flags =
        mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(file.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        close();
        return false;
    }
    // A reader that meets the writer's checkpoint waits a moment rather than failing.
    sqlite3_busy_timeout(m_db, 2000);
    if (mode == Mode::ReadWrite) {
        // The writer's page cache holds the upper levels of the large indexes.
        // Larger pages than the default make the name tables' trees shallower and their
        // writes fewer (applies to a new file only).
        execute("PRAGMA page_size=8192");
        // A database of another version is left as it is: the caller builds a new one.
        const std::optional<QString> existing = meta("schema");
        if ((existing && *existing != QLatin1String(kSchemaVersion)) ||
            !execute("PRAGMA journal_mode=WAL") || !execute("PRAGMA synchronous=NORMAL") ||
            !execute("PRAGMA cache_size=-32768") || !createSchema()) {
            close();
            return false;
        }
    }
    const std::optional<QString> version = meta("schema");
    if (!version || *version != QLatin1String(kSchemaVersion)) {
        close();
        return false;
    }
    return true;
}

bool IndexDatabase::createSchema()
{
    if (!execute(kSchema) || !execute(kCreateFolderIndex))
        return false;
    // Fewer, larger segments of the text tables: pending text is flushed at 16 MB, and
    // segments are merged eight at a time.
    for (const char* table : {"name_grams", "words"}) {
        const std::string name(table);
        execute("INSERT INTO " + name + "(" + name + ", rank) VALUES ('hashsize', 16777216)");
        execute("INSERT INTO " + name + "(" + name + ", rank) VALUES ('automerge', 8)");
    }
    const std::optional<QString> version = meta("schema");
    if (!version)
        return setMeta("schema", QLatin1String(kSchemaVersion));
    return true;
}

void IndexDatabase::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool IndexDatabase::execute(std::string_view sql)
{
    if (!m_db)
        return false;
    const std::string text(sql);
    return sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement IndexDatabase::prepare(std::string_view sql) const
{
    return Statement(m_db, sql);
}

std::int64_t IndexDatabase::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool IndexDatabase::begin()
{
    return execute("BEGIN IMMEDIATE");
}

bool IndexDatabase::commit()
{
    return execute("COMMIT");
}

std::optional<QString> IndexDatabase::meta(std::string_view key) const
{
    Statement statement = prepare("SELECT value FROM meta WHERE key = ?");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    const std::string_view value = statement.text(0);
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

bool IndexDatabase::setMeta(std::string_view key, const QString& value)
{
    Statement statement = prepare("INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)");
    const QByteArray utf8 = value.toUtf8();
    statement.bind(1, key).bind(2, std::string_view(utf8.constData(), size_t(utf8.size())));
    return statement.run();
}

int IndexDatabase::lastError() const
{
    return m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
}

bool IndexDatabase::lastErrorIsCorruption() const
{
    const int error = lastError() & 0xff;
    return error == SQLITE_CORRUPT || error == SQLITE_NOTADB;
}

void IndexDatabase::removeFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace mdindex
