#include "update/updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoro/QCoroSignal>

#include "update/bundle.h"

namespace tw {

namespace {

// The only texts of the updater's own failures that a check can meet; a check never shows them.
constexpr const char* kUnsafeAddress = "unsichere Adresse";

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

struct DeleteLater {
    void operator()(QObject* o) const
    {
        o->disconnect();
        o->deleteLater();
    }
};

}  // namespace

Updater::Feed Updater::Feed::fromJson(const json::Json& v)
{
    json::object(v, "update feed");
    Feed f;
    f.version = json::text(v, "version");
    f.build = json::integer(v, "build");
    const QString url = json::text(v, "url");
    f.url = QUrl(url, QUrl::StrictMode);
    if (!f.url.isValid() || f.url.isRelative()) throw json::DecodeError("url: not an address");
    f.sha256 = json::text(v, "sha256");
    f.notes = json::optText(v, "notes");
    return f;
}

QUrl Updater::home()
{
    return QUrl(QStringLiteral("https://") + QString::fromUtf8(build::updateHost) +
                QStringLiteral("/tonwirbel/update.json"));
}

Updater::Updater(const QUrl& source, QObject* parent) : Updater(source, Setup{}, parent) {}

Updater::Updater(const QUrl& source, Setup setup, QObject* parent)
    : QObject(parent),
      m_source(source),
      m_karaoke(setup.karaoke),
      m_fetch(std::move(setup.fetch))
{
    const Bundle running = Bundle::read(setup.bundle.isEmpty() ? Bundle::runningPath() : setup.bundle);
    m_version = running.version;
    m_build = running.build;
}

Updater::~Updater() = default;

void Updater::setState(State s)
{
    if (s == m_state) return;
    m_state = std::move(s);
    emit stateChanged();
}

QCoro::Task<Updater::Outcome> Updater::check()
{
    if (m_karaoke) co_return Outcome::current;
    if (m_state.kind == State::Kind::working) co_return Outcome::available;

    QPointer<Updater> self(this);
    std::optional<Feed> loaded;
    try {
        loaded = co_await load();
    } catch (...) {
        // Whatever went wrong, the feed is out of reach for now.
    }
    if (!self || !loaded) co_return Outcome::offline;

    // An installation that began while the feed was loading keeps its state.
    if (m_state.kind == State::Kind::working) co_return Outcome::available;

    if (loaded->build > m_build) {
        m_feed = loaded;
        setState(State::available(loaded->version, loaded->notes));
        co_return Outcome::available;
    }
    if (m_state.kind != State::Kind::manual) setState(State::none());
    co_return Outcome::current;
}

QCoro::Task<Updater::Feed> Updater::load()
{
    // The feed names what gets installed: only an authenticated server may say so.
    if (!isHttps(m_source)) throw Problem(QString::fromUtf8(kUnsafeAddress));
    QByteArray body;
    if (m_fetch)
        body = co_await m_fetch(m_source);
    else
        body = co_await fetchFromNetwork(m_source);
    Feed feed = Feed::fromJson(json::parse(body));
    if (feed.url.scheme() != QLatin1String("https")) throw Problem(QString::fromUtf8(kUnsafeAddress));
    co_return feed;
}

QCoro::Task<QByteArray> Updater::fetchFromNetwork(QUrl url)
{
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    // Never follow a redirect from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request));
    QNetworkReply* raw = reply.get();
    bool tooLarge = false;
    // A feed is a few hundred bytes; a server that sends far more is not answering as one.
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooLarge](qint64 received, qint64 total) {
        if (received > kFeedMaxBytes || total > kFeedMaxBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    bool timedOut = false;
    const Clock::Id limit = clock().after(kFeedTimeout, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    }, raw);
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    clock().cancel(limit);

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        throw Problem(QStringLiteral("HTTP ") + QString::number(status.toInt()));
    if (tooLarge) throw Problem(QStringLiteral("feed too large"));
    if (timedOut) throw Problem(QStringLiteral("timed out"));
    if (raw->error() != QNetworkReply::NoError) throw Problem(raw->errorString());
    const QByteArray body = raw->readAll();
    if (body.size() > kFeedMaxBytes) throw Problem(QStringLiteral("feed too large"));
    co_return body;
}

}  // namespace tw
