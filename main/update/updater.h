#pragma once
// The self-updater: checks the update feed for a newer build and keeps the state the update
// line shows. Lives on the main thread for the life of the process.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "update/edition.h"

class QNetworkAccessManager;

namespace tw {

class Updater : public QObject {
    Q_OBJECT
public:
    enum class Outcome { current, available, offline };
    Q_ENUM(Outcome)

    struct State {
        enum class Kind { none, available, working, failed, manual };
        Kind kind = Kind::none;
        QString version;               // available
        std::optional<QString> notes;  // available
        QString message;               // failed

        static State none() { return {}; }
        static State available(QString version, std::optional<QString> notes)
        {
            return {Kind::available, std::move(version), std::move(notes), {}};
        }
        static State working() { return {Kind::working, {}, {}, {}}; }
        static State failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
        static State manual() { return {Kind::manual, {}, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    // The feed record. Every key but "notes" is required; other keys are ignored.
    struct Feed {
        QString version;
        std::int64_t build = 0;
        QUrl url;
        QString sha256;
        std::optional<QString> notes;

        bool operator==(const Feed&) const = default;
        // Throws json::DecodeError, also for an address that is not a valid URL.
        static Feed fromJson(const json::Json& v);
    };

    // A failure of the updater's own making, with its German text.
    class Problem : public Error {
    public:
        using Error::Error;
    };

    // Loads the bytes of the feed at an HTTPS address; throws on any failure.
    using Fetch = std::function<QCoro::Task<QByteArray>(QUrl)>;

    // What a test may put in place of the running program and the network.
    struct Setup {
        QString bundle;                    // path of bundle.json; empty: the running program's
        bool karaoke = Edition::karaoke;   // the build switch
        Fetch fetch;                       // empty: the network
    };

    // The default feed address on the maker's server (host from the build settings).
    static QUrl home();

    explicit Updater(const QUrl& source = home(), QObject* parent = nullptr);
    Updater(const QUrl& source, Setup setup, QObject* parent = nullptr);
    ~Updater() override;

    const State& state() const { return m_state; }
    const std::optional<Feed>& feed() const { return m_feed; }
    const QUrl& source() const { return m_source; }

    // The running program's marketing version; empty when the manifest does not say.
    const QString& version() const { return m_version; }
    // The running program's build number; 0 when the manifest does not say.
    std::int64_t currentBuild() const { return m_build; }

    // Run after an update replaced the program and before it starts again.
    const std::function<void()>& beforeRestart() const { return m_beforeRestart; }
    void setBeforeRestart(std::function<void()> fn) { m_beforeRestart = std::move(fn); }

    // Asks the feed whether a newer build exists. Never fails: a feed that cannot be loaded
    // answers offline and changes nothing.
    QCoro::Task<Outcome> check();

    // Limits of the network fetch.
    static constexpr Ms kFeedTimeout{10000};
    static constexpr qint64 kFeedMaxBytes = 256 * 1024;

signals:
    void stateChanged();

protected:
    void setState(State s);

private:
    QCoro::Task<Feed> load();
    QCoro::Task<QByteArray> fetchFromNetwork(QUrl url);

    State m_state;
    std::optional<Feed> m_feed;
    QUrl m_source;
    std::function<void()> m_beforeRestart;
    QString m_version;
    std::int64_t m_build = 0;
    bool m_karaoke = Edition::karaoke;
    Fetch m_fetch;
    QNetworkAccessManager* m_network = nullptr;
};

}  // namespace tw
