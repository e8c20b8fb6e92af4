#pragma once
// Helpers of the playback tests: running tasks to completion, scripted stand-ins behind the
// music-service seams, and generated, tagged audio files.

#include <deque>
#include <ostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "content/track.h"
#include "music/deck.h"
#include "music/errors.h"
#include "music/platform/seams.h"
#include "music/timeout.h"

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tw::test {

// ---- driving tasks ----

template <typename T>
struct Outcome {
    bool done = false;
    std::optional<detail::Stored<T>> value;
    std::exception_ptr error;
    QString description() const { return error ? errorDescription(error) : QString(); }
    bool cancelled() const { return isCancellation(error); }
};

namespace detail_ {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = std::monostate{};
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
}  // namespace detail_

// Starts a task and records how it ends.
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    detail_::drive<T>(std::move(task), out);
    return out;
}

// A pending operation the test completes by hand.
template <typename T>
struct Pending {
    std::shared_ptr<Once<T>> once = std::make_shared<Once<T>>();
    QCoro::Task<T> wait()
    {
        auto o = once;
        if constexpr (std::is_void_v<T>)
            co_await o->wait([] {});
        else
            co_return co_await o->wait([] {});
    }
};

inline Track track(const QString& a, const QString& t, int y = 2000)
{
    Track tr;
    tr.a = a;
    tr.t = t;
    tr.y = y;
    return tr;
}

// ---- a deck the test scripts step by step ----

class ScriptDeck final : public Deck {
public:
    std::deque<Pending<std::optional<DeckInfo>>> loads;
    std::deque<Pending<void>> plays;
    int preloads = 0;
    int pauses = 0;
    int stops = 0;
    bool sounding = false;
    double position = 0;

    QCoro::Task<std::optional<DeckInfo>> load(Track) override
    {
        sounding = false;
        position = 0;
        loads.emplace_back();
        return loads.back().wait();
    }
    void preload(Track) override { ++preloads; }
    QCoro::Task<> play() override
    {
        plays.emplace_back();
        return plays.back().wait();
    }
    void pause() override
    {
        ++pauses;
        sounding = false;
    }
    void stop() override
    {
        ++stops;
        sounding = false;
        position = 0;
    }
    double time() const override { return position; }
    void setTime(double s) override { position = s; }
    bool isPlaying() const override { return sounding; }

    void finishLoad(std::size_t i, std::optional<DeckInfo> info) { loads.at(i).once->done(std::move(info)); }
    void failLoad(std::size_t i, std::exception_ptr e) { loads.at(i).once->done(std::move(e)); }
    // A successful start makes sound, as a real device does.
    void finishPlay(std::size_t i)
    {
        sounding = true;
        plays.at(i).once->done(std::monostate{});
    }
    void failPlay(std::size_t i, std::exception_ptr e) { plays.at(i).once->done(std::move(e)); }
};

// ---- access ----

class FakeAccess final : public MusicAccess {
public:
    Status status = Status::authorized;
    Status answer = Status::authorized;  // what the permission request yields
    bool canPlay = true;
    std::optional<QString> failure;      // the subscription check fails with this
    double delay = 0;                    // seconds the subscription check takes
    int requests = 0;
    int checks = 0;

    Status currentStatus() override { return status; }
    QCoro::Task<Status> request() override
    {
        ++requests;
        status = answer;
        co_return answer;
    }
    QCoro::Task<bool> canPlayCatalogContent() override
    {
        ++checks;
        const double d = delay;
        const auto f = failure;
        const bool can = canPlay;
        if (d > 0) co_await sleepFor(d);
        if (f) throw MusicError(*f);
        co_return can;
    }
};

// ---- catalogue ----

CatalogSong song(const QString& id, const QString& artist, const QString& title,
                 std::optional<QString> album = std::nullopt, std::optional<int> year = std::nullopt,
                 std::optional<QString> rating = std::nullopt, bool playable = true);

class FakeCatalog final : public Catalog {
public:
    // By id: a song (possibly unplayable), nothing (absent key), or an error text.
    std::map<QString, CatalogSong> songs;
    std::map<QString, QString> idErrors;
    // By term: one entry per attempt; an attempt is a song list or an error text. The last
    // entry repeats. Terms not listed give an empty list.
    struct Attempt {
        std::vector<CatalogSong> songs;
        std::optional<QString> error;
    };
    std::map<QString, std::vector<Attempt>> terms;

    std::vector<QString> idRequests;
    std::vector<QString> searches;

    QCoro::Task<std::optional<CatalogSong>> song(QString id) override;
    QCoro::Task<std::vector<CatalogSong>> search(QString term, int limit) override;
};

// ---- players ----

class FakeMusicPlayer final : public MusicPlayer {
public:
    std::vector<QString> queued;  // ids, in order
    std::deque<Pending<void>> prepares;
    std::deque<Pending<void>> starts;
    int pauses = 0;
    int stopsCount = 0;
    bool playing = false;
    double position = 0;
    bool repeatNone = false;

    void setRepeatNone() override { repeatNone = true; }
    void setQueue(const CatalogSong& s) override { queued.push_back(s.id); }
    QCoro::Task<> prepareToPlay() override
    {
        prepares.emplace_back();
        return prepares.back().wait();
    }
    QCoro::Task<> play() override
    {
        starts.emplace_back();
        return starts.back().wait();
    }
    void pause() override
    {
        ++pauses;
        playing = false;
    }
    void stop() override
    {
        ++stopsCount;
        playing = false;
    }
    double playbackTime() const override { return position; }
    void setPlaybackTime(double s) override { position = s; }
    bool isPlaying() const override { return playing; }
};

class FakeClipPlayer final : public ClipPlayer {
public:
    QUrl url;
    bool rate = false;
    double position = 0;
    std::vector<double> seeks;
    explicit FakeClipPlayer(QUrl u) : url(std::move(u)) {}
    void play() override { rate = true; }
    void pause() override { rate = false; }
    double currentTime() const override { return position; }
    void seek(double s) override
    {
        seeks.push_back(s);
        position = s;
    }
    bool paused() const override { return !rate; }
    void reachEnd() { emit ended(); }
};

// Remembers every clip player it made (they stay owned by the deck).
struct ClipFactory {
    std::vector<FakeClipPlayer*> made;
    ClipMaker maker()
    {
        return [this](const QUrl& url) {
            auto p = std::make_unique<FakeClipPlayer>(url);
            made.push_back(p.get());
            return std::unique_ptr<ClipPlayer>(std::move(p));
        };
    }
};

// ---- audio files ----

// A short tone written by sox; the format follows the extension. False when sox fails.
bool makeTone(const QString& path, double seconds, int frequency = 440);

struct Tags {
    QString artist;
    QString title;
    QString album;
    int year = 0;
    QString advisory;     // iTunes advisory value ("2" clean), empty for none
    QByteArray picture;   // an encoded image to embed, empty for none
};
// Writes the tags with TagLib. False when TagLib cannot save them.
bool writeTags(const QString& path, const Tags& tags);

// An encoded PNG of the given size.
QByteArray pngImage(int width, int height);

}  // namespace tw::test
