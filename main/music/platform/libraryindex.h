#pragma once
// The index of the music folder: one SQLite database with the songs' tags and an FTS5 table
// over their normalised artist, title and album. Synchronous; one thread at a time.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

struct LibrarySong {
    QString id;    // "L" + 16 hex digits
    QString path;  // relative to the music folder, '/' separated
    QString artist;
    QString title;
    QString album;
    std::optional<int> year;
    std::optional<double> duration;
    std::optional<QString> rating;
    QString cover;  // key of the cached cover, empty when none

    bool operator==(const LibrarySong&) const = default;
};

struct ScanStats {
    int seen = 0;       // audio files found
    int read = 0;       // files whose tags were read in this scan
    int added = 0;
    int updated = 0;
    int removed = 0;
    int skipped = 0;    // unreadable or not audio, in this scan
};

class LibraryIndex {
public:
    // Opens or creates the database; a damaged or foreign database is started afresh.
    // Throws MusicError when the file cannot be opened at all.
    LibraryIndex(const QString& databasePath, const QString& coverFolder);
    ~LibraryIndex();
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // Brings the index in line with the folder; reads only new and changed files.
    ScanStats scan(const QString& musicFolder);

    std::optional<LibrarySong> byId(const QString& id);
    // At most `limit` songs, best bm25 rank first, ties by path: the songs that hold every word
    // of the term, or when none does, those that hold any. An empty term gives nothing.
    std::vector<LibrarySong> search(const QString& term, int limit);
    int songCount();

    // Direct writes, for building large test indexes.
    void begin();
    void commit();
    void put(const LibrarySong& song, std::int64_t size = 0, std::int64_t mtime = 0);

    const QString& coverFolder() const { return m_covers; }

    // The stable id of a song: "L" + 16 hex digits of a hash of its relative path.
    static QString idFor(const QString& relativePath);
    // The normalised words of a text, as indexed and as searched.
    static QStringList words(const QString& text);
    // The FTS5 query for a term: every word a quoted string, joined by AND or by OR; empty
    // for a term without words.
    static QString matchQuery(const QString& term, bool everyWord);

private:
    void open();
    void createSchema();
    void exec(const char* sql);
    [[noreturn]] void fail() const;
    void clearAll();
    void remove(std::int64_t n);
    void writeSong(std::optional<std::int64_t> n, const LibrarySong& song, std::int64_t size, std::int64_t mtime);

    QString m_path;
    QString m_covers;
    sqlite3* m_db = nullptr;
};

}  // namespace tw
