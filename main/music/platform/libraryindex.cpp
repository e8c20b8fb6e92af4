#include "music/platform/libraryindex.h"

#include <algorithm>
#include <map>
#include <set>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include "engine/logic/match.h"
#include "music/errors.h"
#include "music/platform/tagreader.h"
#include "music/texts.h"

namespace tw {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kMaxWords = 32;  // a term longer than this searches by its first words only

// Statement holder: finalised on scope exit.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    void bind(int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    template <typename T>
    void bind(int i, const std::optional<T>& v)
    {
        if (v)
            bind(i, *v);
        else
            bindNull(i);
    }
    void bind(int i, const std::optional<int>& v)
    {
        if (v)
            bind(i, std::int64_t(*v));
        else
            bindNull(i);
    }
    int step() { return sqlite3_step(m_stmt); }

    QString text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

constexpr const char* kSongColumns =
    "s.id, s.path, s.artist, s.title, s.album, s.year, s.duration, s.rating, s.cover";

LibrarySong songFrom(const Stmt& st)
{
    LibrarySong s;
    s.id = st.text(0);
    s.path = st.text(1);
    s.artist = st.text(2);
    s.title = st.text(3);
    s.album = st.text(4);
    if (!st.isNull(5)) s.year = int(st.integer(5));
    if (!st.isNull(6)) s.duration = sqlite3_column_double(st.get(), 6);
    if (!st.isNull(7)) s.rating = st.text(7);
    s.cover = st.text(8);
    return s;
}

struct Known {
    std::optional<std::int64_t> n;  // absent: a skipped file
    std::int64_t size = 0;
    std::int64_t mtime = 0;
};

struct Candidate {
    QString rel;
    QString abs;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
};

struct ReadResult {
    Candidate file;
    library::FileTags tags;
    QString cover;
};

}  // namespace

LibraryIndex::LibraryIndex(const QString& databasePath, const QString& coverFolder)
    : m_path(databasePath), m_covers(coverFolder)
{
    open();
}

LibraryIndex::~LibraryIndex() { sqlite3_close(m_db); }

void LibraryIndex::fail() const { throw MusicError(texts::kIndexFailed); }

void LibraryIndex::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

void LibraryIndex::open()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray name = QFile::encodeName(m_path);
    // The index is a cache: a file that is no database of ours is dropped and built again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 5000);
            int version = -1;
            {
                Stmt st(m_db, "PRAGMA user_version");
                if (st && st.step() == SQLITE_ROW) version = int(st.integer(0));
            }
            bool ok = version >= 0;
            if (ok && version != kSchemaVersion) {
                Stmt count(m_db, "SELECT count(*) FROM sqlite_master");
                ok = count && count.step() == SQLITE_ROW && count.integer(0) == 0;
            }
            if (ok) {
                try {
                    createSchema();
                    return;
                } catch (const MusicError&) {
                }
            }
        }
        sqlite3_close(m_db);
        m_db = nullptr;
        if (attempt == 0)
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(m_path + QLatin1String(suffix));
    }
    fail();
}

void LibraryIndex::createSchema()
{
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS songs("
         " n INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, path TEXT NOT NULL UNIQUE,"
         " size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
         " artist TEXT NOT NULL, title TEXT NOT NULL, album TEXT NOT NULL,"
         " year INTEGER, duration REAL, rating TEXT, cover TEXT NOT NULL DEFAULT '')");
    exec("CREATE TABLE IF NOT EXISTS skipped(path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL)");
    exec("CREATE VIRTUAL TABLE IF NOT EXISTS song_text USING fts5(artist, title, album,"
         " tokenize = 'unicode61 remove_diacritics 2')");
    exec("PRAGMA user_version = 1");
    static_assert(kSchemaVersion == 1);
}

void LibraryIndex::begin() { exec("BEGIN IMMEDIATE"); }
void LibraryIndex::commit() { exec("COMMIT"); }

void LibraryIndex::clearAll()
{
    exec("DELETE FROM songs");
    exec("DELETE FROM skipped");
    exec("DELETE FROM song_text");
}

void LibraryIndex::remove(std::int64_t n)
{
    Stmt del(m_db, "DELETE FROM songs WHERE n = ?1");
    Stmt text(m_db, "DELETE FROM song_text WHERE rowid = ?1");
    if (!del || !text) fail();
    del.bind(1, n);
    text.bind(1, n);
    if (del.step() != SQLITE_DONE || text.step() != SQLITE_DONE) fail();
}

void LibraryIndex::writeSong(std::optional<std::int64_t> n, const LibrarySong& song, std::int64_t size,
                             std::int64_t mtime)
{
    if (n) remove(*n);
    Stmt ins(m_db,
             "INSERT INTO songs(id, path, size, mtime, artist, title, album, year, duration, rating, cover)"
             " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!ins) fail();
    ins.bind(1, song.id);
    ins.bind(2, song.path);
    ins.bind(3, size);
    ins.bind(4, mtime);
    ins.bind(5, song.artist);
    ins.bind(6, song.title);
    ins.bind(7, song.album);
    ins.bind(8, song.year);
    ins.bind(9, song.duration);
    ins.bind(10, song.rating);
    ins.bind(11, song.cover);
    if (ins.step() != SQLITE_DONE) fail();
    const std::int64_t row = sqlite3_last_insert_rowid(m_db);
    Stmt text(m_db, "INSERT INTO song_text(rowid, artist, title, album) VALUES(?1, ?2, ?3, ?4)");
    if (!text) fail();
    text.bind(1, row);
    text.bind(2, words(song.artist).join(QLatin1Char(' ')));
    text.bind(3, words(song.title).join(QLatin1Char(' ')));
    text.bind(4, words(song.album).join(QLatin1Char(' ')));
    if (text.step() != SQLITE_DONE) fail();
}

void LibraryIndex::put(const LibrarySong& song, std::int64_t size, std::int64_t mtime)
{
    writeSong(std::nullopt, song, size, mtime);
}

ScanStats LibraryIndex::scan(const QString& musicFolder)
{
    ScanStats stats;
    const QFileInfo rootInfo(musicFolder);
    const QString root = rootInfo.canonicalFilePath();
    const bool usable = !root.isEmpty() && rootInfo.isDir() && rootInfo.isReadable() && rootInfo.isExecutable();

    // What the index knows.
    std::map<QString, Known> known;
    QString indexedRoot;
    {
        Stmt st(m_db, "SELECT value FROM meta WHERE key = 'root'");
        if (st && st.step() == SQLITE_ROW) indexedRoot = st.text(0);
    }
    const bool sameRoot = indexedRoot == root;
    if (sameRoot) {
        Stmt songs(m_db, "SELECT n, path, size, mtime FROM songs");
        if (!songs) fail();
        while (songs.step() == SQLITE_ROW)
            known[songs.text(1)] = Known{songs.integer(0), songs.integer(2), songs.integer(3)};
        Stmt skipped(m_db, "SELECT path, size, mtime FROM skipped");
        if (!skipped) fail();
        while (skipped.step() == SQLITE_ROW)
            known[skipped.text(0)] = Known{std::nullopt, skipped.integer(1), skipped.integer(2)};
    }

    // What the folder holds. Links that lead out of the folder are not followed.
    std::vector<Candidate> changed;
    std::set<QString> present;
    std::set<QString> spellings;  // composed forms of the paths in `present`
    if (usable) {
        const QDir rootDir(root);
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo fi = it.fileInfo();
            if (!library::isAudioFile(fi.fileName()) || library::isPreviewFile(fi.fileName())) continue;
            if (fi.isSymLink()) {
                const QString target = fi.canonicalFilePath();
                if (target.isEmpty() || !target.startsWith(root + QLatin1Char('/'))) continue;
            }
            ++stats.seen;
            if (!fi.isReadable()) {
                ++stats.skipped;
                continue;
            }
            // The path as it is on disk, so that the file can be opened again; the id comes from
            // its composed form, and a second file whose name differs only in that form is left out.
            const QString rel = rootDir.relativeFilePath(fi.absoluteFilePath());
            if (!spellings.insert(rel.normalized(QString::NormalizationForm_C)).second) {
                ++stats.skipped;
                continue;
            }
            present.insert(rel);
            Candidate c{rel, fi.absoluteFilePath(), fi.size(), fi.lastModified().toMSecsSinceEpoch()};
            auto k = known.find(rel);
            if (k != known.end() && k->second.size == c.size && k->second.mtime == c.mtime) {
                if (!k->second.n) ++stats.skipped;
                continue;
            }
            changed.push_back(std::move(c));
        }
    }

    // Tags of new and changed files, read in parallel.
    const QString covers = m_covers;
    QThreadPool readers;
    readers.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    std::function<ReadResult(const Candidate&)> readOne = [covers](const Candidate& c) {
        ReadResult r{c, library::readTags(c.abs), {}};
        if (r.tags.readable && !r.tags.picture.isEmpty()) {
            const QString key = library::coverKey(r.tags.picture);
            if (library::storeCover(r.tags.picture, covers, key)) r.cover = key;
        }
        r.tags.picture.clear();
        return r;
    };
    std::vector<ReadResult> results = QtConcurrent::blockingMapped<std::vector<ReadResult>>(&readers, changed, readOne);
    stats.read = int(results.size());

    // A cover file in the song's folder stands in for a missing embedded picture.
    QHash<QString, QString> folderCovers;
    auto folderCover = [&](const QString& abs) {
        const QString dir = QFileInfo(abs).absolutePath();
        auto it = folderCovers.find(dir);
        if (it != folderCovers.end()) return *it;
        QString key;
        const QString file = library::folderCoverFile(dir);
        if (!file.isEmpty()) {
            QFile f(file);
            const QFileInfo fi(file);
            const QByteArray id = (QDir(root).relativeFilePath(file) + QLatin1Char('|') + QString::number(fi.size()) +
                                   QLatin1Char('|') + QString::number(fi.lastModified().toMSecsSinceEpoch()))
                                      .toUtf8();
            const QString candidate = library::coverKey(id);
            if (QFileInfo::exists(m_covers + QLatin1Char('/') + candidate + QStringLiteral(".jpg")))
                key = candidate;
            else if (f.open(QIODevice::ReadOnly) && library::storeCover(f.readAll(), m_covers, candidate))
                key = candidate;
        }
        folderCovers.insert(dir, key);
        return key;
    };

    begin();
    try {
        if (!sameRoot) {
            clearAll();
            Stmt st(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('root', ?1)");
            if (!st) fail();
            st.bind(1, root);
            if (st.step() != SQLITE_DONE) fail();
        }
        // Files that left the folder leave the index.
        for (const auto& [path, k] : known) {
            if (present.count(path)) continue;
            if (k.n) {
                remove(*k.n);
                ++stats.removed;
            } else {
                Stmt del(m_db, "DELETE FROM skipped WHERE path = ?1");
                del.bind(1, path);
                if (del.step() != SQLITE_DONE) fail();
            }
        }
        Stmt unskip(m_db, "DELETE FROM skipped WHERE path = ?1");
        Stmt skip(m_db, "INSERT OR REPLACE INTO skipped(path, size, mtime) VALUES(?1, ?2, ?3)");
        if (!unskip || !skip) fail();
        for (ReadResult& r : results) {
            auto k = known.find(r.file.rel);
            const std::optional<std::int64_t> oldRow = k != known.end() ? k->second.n : std::nullopt;
            if (!r.tags.readable) {
                if (oldRow) remove(*oldRow);
                skip.reset();
                skip.bind(1, r.file.rel);
                skip.bind(2, r.file.size);
                skip.bind(3, r.file.mtime);
                if (skip.step() != SQLITE_DONE) fail();
                ++stats.skipped;
                continue;
            }
            LibrarySong song;
            song.id = idFor(r.file.rel);
            song.path = r.file.rel;
            song.artist = r.tags.artist;
            song.title = r.tags.title;
            library::fallbackFromFileName(r.file.rel, song.artist, song.title);
            song.album = r.tags.album;
            song.year = r.tags.year;
            song.duration = r.tags.duration;
            song.rating = r.tags.rating;
            song.cover = r.cover.isEmpty() ? folderCover(r.file.abs) : r.cover;
            unskip.reset();
            unskip.bind(1, r.file.rel);
            if (unskip.step() != SQLITE_DONE) fail();
            writeSong(oldRow, song, r.file.size, r.file.mtime);
            if (oldRow)
                ++stats.updated;
            else
                ++stats.added;
        }
        commit();
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }

    // Covers no song refers to any more.
    std::set<QString> used;
    {
        Stmt st(m_db, "SELECT DISTINCT cover FROM songs WHERE cover <> ''");
        if (st)
            while (st.step() == SQLITE_ROW) used.insert(st.text(0));
    }
    QDir coverDir(m_covers);
    for (const QString& f : coverDir.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        if (!used.count(QFileInfo(f).completeBaseName())) coverDir.remove(f);
    return stats;
}

std::optional<LibrarySong> LibraryIndex::byId(const QString& id)
{
    const QByteArray sql = QByteArray("SELECT ") + kSongColumns + " FROM songs s WHERE s.id = ?1";
    Stmt st(m_db, sql.constData());
    if (!st) fail();
    st.bind(1, id);
    const int rc = st.step();
    if (rc == SQLITE_ROW) return songFrom(st);
    if (rc != SQLITE_DONE) fail();
    return std::nullopt;
}

std::vector<LibrarySong> LibraryIndex::search(const QString& term, int limit)
{
    std::vector<LibrarySong> out;
    if (limit <= 0) return out;
    const QByteArray sql = QByteArray("SELECT ") + kSongColumns +
                           " FROM song_text JOIN songs s ON s.n = song_text.rowid"
                           " WHERE song_text MATCH ?1"
                           " ORDER BY bm25(song_text, 2.0, 2.0, 1.0), s.path LIMIT ?2";
    // Songs with every word of the term; only when there are none, songs with any of them.
    for (const bool every : {true, false}) {
        const QString query = matchQuery(term, every);
        if (query.isEmpty()) return out;
        Stmt st(m_db, sql.constData());
        if (!st) fail();
        st.bind(1, query);
        st.bind(2, std::int64_t(limit));
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) out.push_back(songFrom(st));
        if (rc != SQLITE_DONE) fail();
        if (!out.empty()) break;
    }
    return out;
}

int LibraryIndex::songCount()
{
    Stmt st(m_db, "SELECT count(*) FROM songs");
    if (!st || st.step() != SQLITE_ROW) fail();
    return int(st.integer(0));
}

QString LibraryIndex::idFor(const QString& relativePath)
{
    const QByteArray digest = QCryptographicHash::hash(
        relativePath.normalized(QString::NormalizationForm_C).toUtf8(), QCryptographicHash::Sha256);
    return QLatin1Char('L') + QString::fromLatin1(digest.toHex().left(16));
}

QStringList LibraryIndex::words(const QString& text)
{
    // Split at white space and punctuation; apostrophes, dots and "&" stay inside a word and
    // are handled by the normalisation ("Don't" -> "dont", "R.E.M." -> "rem").
    static const QString keep = QStringLiteral("'\u2019.&");
    QStringList out;
    QString current;
    auto flush = [&] {
        if (current.isEmpty()) return;
        const QString w = Match::norm(current);
        if (!w.isEmpty()) out << w;
        current.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            ((c.isPunct() || c.isSymbol()) && !keep.contains(c)))
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

QString LibraryIndex::matchQuery(const QString& term, bool everyWord)
{
    QStringList words = LibraryIndex::words(term);
    if (words.size() > kMaxWords) words = words.mid(0, kMaxWords);
    QStringList quoted;
    for (QString w : words) quoted << QLatin1Char('"') + w.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return quoted.join(everyWord ? QLatin1String(" AND ") : QLatin1String(" OR "));
}

}  // namespace tw
