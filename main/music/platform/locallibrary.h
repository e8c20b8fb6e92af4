#pragma once
// The music folder as a catalogue: the index lives on one worker thread, scanned lazily on
// first use (once per run, then only on request); lookups and searches wait for that scan.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include "music/platform/libraryindex.h"
#include "music/platform/seams.h"

namespace tw {

class LocalLibrary : public QObject {
    Q_OBJECT
public:
    LocalLibrary(QString musicFolder, QString databasePath, QString coverFolder, QObject* parent = nullptr);
    ~LocalLibrary() override;

    const QString& folder() const { return m_folder; }

    // The first scan of this run; later calls wait for the same one.
    QCoro::Task<> ready();
    // A scan now (reads only what changed since the last one).
    QCoro::Task<ScanStats> scan();
    // Takes the index as it is, without the first scan (for an index filled directly).
    void markScanned() { m_firstScanDone = true; }

    QCoro::Task<std::optional<CatalogSong>> song(QString id);
    QCoro::Task<std::vector<CatalogSong>> search(QString term, int limit);
    // The folder exists, is readable and the index holds at least one song.
    QCoro::Task<bool> canPlay();

private:
    template <typename R>
    QCoro::Task<R> onWorker(std::function<R(LibraryIndex&)> job);
    CatalogSong toCatalog(const LibrarySong& song) const;

    QString m_folder;
    QString m_database;
    QString m_covers;
    QThreadPool m_pool;                   // one thread: the index's own
    std::unique_ptr<LibraryIndex> m_index;  // used on the worker only
    std::optional<QFuture<std::exception_ptr>> m_firstScan;
    bool m_firstScanDone = false;
};

class LocalCatalog final : public Catalog {
public:
    explicit LocalCatalog(LocalLibrary& library) : m_library(library) {}
    QCoro::Task<std::optional<CatalogSong>> song(QString id) override;
    QCoro::Task<std::vector<CatalogSong>> search(QString term, int limit) override;

private:
    LocalLibrary& m_library;
};

// A local library needs no permission; it can play when it holds songs.
class LocalAccess final : public MusicAccess {
public:
    explicit LocalAccess(LocalLibrary& library) : m_library(library) {}
    Status currentStatus() override { return Status::authorized; }
    QCoro::Task<Status> request() override;
    QCoro::Task<bool> canPlayCatalogContent() override;

private:
    LocalLibrary& m_library;
};

}  // namespace tw
