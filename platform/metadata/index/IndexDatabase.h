// The metadata index's SQLite database: one connection with a thin statement helper, the
// schema (items by folder and name with their cheap attributes, a trigram table over their
// folded names, a word table over tags, keywords and text), and the meta table that tells
// other processes the index's state. WAL mode, so readers never wait for the writer.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mdindex {

// An item's modification date in milliseconds since 1970 (rounded down), from the
// nanoseconds the items table keeps.
inline constexpr char kMillisecondsSql[] =
    "(CASE WHEN stamp >= 0 THEN stamp / 1000000 ELSE -((999999 - stamp) / 1000000) END)";

// The index of the items by folder, which a first build makes after its inserts.
inline constexpr char kCreateFolderIndex[] =
    "CREATE INDEX IF NOT EXISTS items_parent ON items(parent)";

// One prepared statement; reset for reuse with each bind.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    bool valid() const { return m_statement != nullptr; }

    // Parameters are numbered from 1.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindNull(int index);

    // Steps once: true while a row is available. Errors end the iteration; check error().
    bool step();
    // Steps until done; true when it finished without an error.
    bool run();
    void reset();

    std::int64_t integer(int column) const;
    bool isNull(int column) const;
    std::string_view text(int column) const;

    int error() const { return m_error; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_error = 0;
};

class IndexDatabase
{
public:
    enum class Mode
    {
        // Creates the file and the schema when needed.
        ReadWrite,
        // Never writes; fails when the file is missing.
        ReadOnly
    };

    IndexDatabase() = default;
    ~IndexDatabase();
    IndexDatabase(const IndexDatabase&) = delete;
    IndexDatabase& operator=(const IndexDatabase&) = delete;

    // Opens the file; false when it cannot be opened or is no index of this version.
    bool open(const QString& path, Mode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    bool execute(std::string_view sql);
    Statement prepare(std::string_view sql) const;

    std::int64_t lastInsertId() const;

    bool begin();
    bool commit();

    std::optional<QString> meta(std::string_view key) const;
    bool setMeta(std::string_view key, const QString& value);

    // The most recent error code of the connection, and whether it means the file is
    // damaged (corrupt, not a database, unreadable schema).
    int lastError() const;
    bool lastErrorIsCorruption() const;

    // Removes the database file and its WAL and shared-memory companions.
    static void removeFiles(const QString& path);

private:
    bool createSchema();

    sqlite3* m_db = nullptr;
};

} // namespace mdindex
