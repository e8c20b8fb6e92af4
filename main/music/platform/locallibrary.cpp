#include "music/platform/locallibrary.h"

#include <exception>
#include <variant>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "music/errors.h"
#include "music/platform/tagreader.h"
#include "music/texts.h"

namespace tw {

namespace {

template <typename R>
using Outcome = std::variant<std::conditional_t<std::is_void_v<R>, std::monostate, R>, std::exception_ptr>;

bool inside(const QString& canonicalRoot, const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return !c.isEmpty() && !canonicalRoot.isEmpty() && c.startsWith(canonicalRoot + QLatin1Char('/'));
}

}  // namespace

LocalLibrary::LocalLibrary(QString musicFolder, QString databasePath, QString coverFolder, QObject* parent)
    : QObject(parent),
      m_folder(std::move(musicFolder)),
      m_database(std::move(databasePath)),
      m_covers(std::move(coverFolder))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

LocalLibrary::~LocalLibrary()
{
    m_pool.waitForDone();
    // The index was used on the worker; with the worker idle it can go from here.
    m_index.reset();
}

template <typename R>
QCoro::Task<R> LocalLibrary::onWorker(std::function<R(LibraryIndex&)> job)
{
    QPointer<LocalLibrary> self(this);
    auto future = QtConcurrent::run(&m_pool, [this, job = std::move(job)]() -> Outcome<R> {
        try {
            if (!m_index) m_index = std::make_unique<LibraryIndex>(m_database, m_covers);
            if constexpr (std::is_void_v<R>) {
                job(*m_index);
                return std::monostate{};
            } else {
                return job(*m_index);
            }
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome<R> outcome = co_await future;
    if (!self) throw CancellationError();
    if (outcome.index() == 1) std::rethrow_exception(std::get<1>(outcome));
    if constexpr (!std::is_void_v<R>) co_return std::move(std::get<0>(outcome));
}

QCoro::Task<> LocalLibrary::ready()
{
    if (m_firstScanDone) co_return;
    QPointer<LocalLibrary> self(this);
    if (!m_firstScan) {
        // One shared scan; whoever asks meanwhile waits for the same one.
        const QString folder = m_folder;
        m_firstScan = QtConcurrent::run(&m_pool, [this, folder]() -> std::exception_ptr {
            try {
                if (!m_index) m_index = std::make_unique<LibraryIndex>(m_database, m_covers);
                m_index->scan(folder);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
    }
    QFuture<std::exception_ptr> wait = *m_firstScan;
    const std::exception_ptr error = co_await wait;
    if (!self) throw CancellationError();
    if (error) {
        if (m_firstScan && m_firstScan->isFinished()) m_firstScan.reset();  // the next caller tries again
        std::rethrow_exception(error);
    }
    m_firstScanDone = true;
}

QCoro::Task<ScanStats> LocalLibrary::scan()
{
    const QString folder = m_folder;
    // Jobs are bound to names before co_await (GCC 12 destroys such temporaries twice).
    std::function<ScanStats(LibraryIndex&)> job = [folder](LibraryIndex& index) { return index.scan(folder); };
    co_return co_await onWorker<ScanStats>(job);
}

CatalogSong LocalLibrary::toCatalog(const LibrarySong& s) const
{
    CatalogSong c;
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    const QString abs = QDir(m_folder).filePath(s.path);
    const QFileInfo fi(abs);
    c.id = s.id;
    c.playParameters = fi.isFile() && fi.isReadable() && inside(root, abs);
    c.artistName = s.artist;
    c.title = s.title;
    if (!s.album.isEmpty()) c.albumTitle = s.album;
    if (s.year) c.releaseDate = QDate(*s.year, 1, 1);
    c.contentRating = s.rating;
    c.duration = s.duration;
    // Cover names are hash keys; anything else in the index is not used as a file name.
    static const QRegularExpression coverKey(QStringLiteral("^[0-9a-f]{16}$"));
    if (coverKey.match(s.cover).hasMatch()) {
        const QString cover = m_covers + QLatin1Char('/') + s.cover + QStringLiteral(".jpg");
        if (QFileInfo::exists(cover)) c.artwork = QUrl::fromLocalFile(cover);
    }
    // A clip "<stem>.preview.<ext>" beside the song.
    std::vector<PreviewAsset> previews;
    const QString stem = fi.completeBaseName();
    for (const QString& ext : library::audioExtensions()) {
        const QString clip = fi.absolutePath() + QLatin1Char('/') + stem + QStringLiteral(".preview.") + ext;
        if (QFileInfo(clip).isFile() && inside(root, clip)) previews.push_back({QUrl::fromLocalFile(clip)});
    }
    if (!previews.empty()) c.previewAssets = std::move(previews);
    if (c.playParameters) c.file = QUrl::fromLocalFile(abs);
    return c;
}

QCoro::Task<std::optional<CatalogSong>> LocalLibrary::song(QString id)
{
    co_await ready();
    std::function<std::optional<CatalogSong>(LibraryIndex&)> job =
        [this, id](LibraryIndex& index) -> std::optional<CatalogSong> {
        auto s = index.byId(id);
        if (!s) return std::nullopt;
        return toCatalog(*s);
    };
    co_return co_await onWorker<std::optional<CatalogSong>>(job);
}

QCoro::Task<std::vector<CatalogSong>> LocalLibrary::search(QString term, int limit)
{
    co_await ready();
    std::function<std::vector<CatalogSong>(LibraryIndex&)> job = [this, term, limit](LibraryIndex& index) {
        std::vector<CatalogSong> out;
        for (const LibrarySong& s : index.search(term, limit)) out.push_back(toCatalog(s));
        return out;
    };
    co_return co_await onWorker<std::vector<CatalogSong>>(job);
}

QCoro::Task<bool> LocalLibrary::canPlay()
{
    const QFileInfo root(m_folder);
    if (!root.isDir() || !root.isReadable() || !root.isExecutable()) co_return false;
    co_await ready();
    std::function<int(LibraryIndex&)> job = [](LibraryIndex& index) { return index.songCount(); };
    const int count = co_await onWorker<int>(job);
    co_return count > 0;
}

QCoro::Task<std::optional<CatalogSong>> LocalCatalog::song(QString id) { return m_library.song(std::move(id)); }

QCoro::Task<std::vector<CatalogSong>> LocalCatalog::search(QString term, int limit)
{
    return m_library.search(std::move(term), limit);
}

QCoro::Task<MusicAccess::Status> LocalAccess::request() { co_return Status::authorized; }

QCoro::Task<bool> LocalAccess::canPlayCatalogContent() { return m_library.canPlay(); }

}  // namespace tw
