#pragma once
// A GameModel over a content folder of the test's own, on virtual time, with scripted voice
// input and update feed. Music runs on the simulated deck unless a test asks otherwise.

#include <memory>
#include <optional>
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../../voice/fakes.h"
#include "content/saved.h"
#include "core/json.h"
#include "engine/model/gamemodel.h"
#include "testsupport.h"

namespace tw::test {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

inline json::Json song(const QString& a, const QString& t, int y)
{
    json::Json s = json::Json::object();
    s["a"] = a.toStdString();
    s["t"] = t.toStdString();
    s["y"] = y;
    return s;
}

// A small quiz: `count` songs "Band k" / "Lied k" (year 1970 + k), one theme over all of them,
// three trivia questions and a party round over the first four songs.
inline json::Json smallQuiz(const QString& id, int count = 12)
{
    json::Json q = json::Json::object();
    q["id"] = id.toStdString();
    json::Json songs = json::Json::array();
    json::Json pool = json::Json::array();
    for (int k = 0; k < count; ++k) {
        songs.push_back(song(QStringLiteral("Band %1").arg(k), QStringLiteral("Lied %1").arg(k), 1970 + k));
        pool.push_back(k);
    }
    q["songs"] = songs;
    json::Json trivia = json::Json::array();
    for (int k = 0; k < 3; ++k) trivia.push_back({{"q", "Frage " + std::to_string(k)}, {"a", "Antwort"}});
    q["trivia"] = trivia;
    q["themes"] = json::Json::array({{{"id", "alle"}, {"name", "Alle"}, {"sub", "Alles"}, {"pool", pool}}});
    q["artistLabel"] = "Interpret";
    q["yearTol"] = 2;
    q["maxPlayers"] = 6;
    q["defaultNames"] = json::Json::array({"Anna", "Ben"});
    q["party"] = {{"name", "Stimmung"}, {"sub", "Alle singen"}, {"pool", json::Json::array({0, 1, 2, 3})}};
    return q;
}

class Harness {
public:
    VirtualTime time;
    QTemporaryDir tmp;
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::shared_ptr<FakeAudio> partyAudio = std::make_shared<FakeAudio>();
    // What the update feed answers; none: the fetch fails.
    std::optional<QByteArray> feed;
    int fetches = 0;
    bool voice = false;  // a listener with (scripted) models
    std::uint32_t seed = 7;

    QString content() const { return tmp.filePath(QStringLiteral("quiz")); }
    QString state() const { return tmp.filePath(QStringLiteral("data/Tonwirbel/state.json")); }
    QString bundle() const { return tmp.filePath(QStringLiteral("bundle.json")); }

    // The two small quizzes and nothing else.
    void smallContent()
    {
        writeFile(content() + "/parents.json", json::dump(smallQuiz("parents")));
        writeFile(content() + "/generations.json", json::dump(smallQuiz("generations")));
    }
    // A copy of the shipped content.
    void shippedContent()
    {
        QDir src(QStringLiteral(TW_CONTENT_DIR));
        QDir().mkpath(content());
        for (const QString& name : src.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(src.filePath(name), content() + "/" + name);
    }
    void writeState(const Saved& s) { writeFile(state(), s.encode()); }

    std::unique_ptr<GameModel> make(std::optional<QString> file = std::nullopt, bool demo = true)
    {
        GameModel::Seams seams;
        seams.listener = Listener::Parts{speech, voice ? std::optional(ModelPair{"speech.bin", "vad.bin"}) : std::nullopt,
                                         audio};
        Updater::Setup up;
        up.bundle = bundle();
        up.karaoke = false;
        up.fetch = [this](QUrl) -> QCoro::Task<QByteArray> { return fetch(); };
        seams.updater = up;
        seams.partyAudio = partyAudio;
        auto rng = std::make_shared<std::mt19937>(seed);
        seams.random = [rng] { return static_cast<std::uint32_t>((*rng)()); };
        return std::make_unique<GameModel>(content(), file, demo, Updater::home(), seams);
    }
    std::unique_ptr<GameModel> makeWithState(bool demo = true) { return make(state(), demo); }

private:
    QCoro::Task<QByteArray> fetch()
    {
        ++fetches;
        if (!feed) throw std::runtime_error("offline");
        co_return *feed;
    }
};

// The row of the current item with this id.
inline Row rowOf(const GameModel& m, const QString& id)
{
    for (const Row& r : m.rows())
        if (r.id == id) return r;
    throw std::runtime_error("no such row");
}

}  // namespace tw::test
