// The update check: the build switch, a running installation, feed faults, the build
// comparison, the feed address, and the running program's manifest.

#include <functional>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "testsupport.h"
#include "update/bundle.h"
#include "update/edition.h"
#include "update/updater.h"

namespace tw {
namespace {

using State = Updater::State;
using Outcome = Updater::Outcome;

// Gives the tests the updater's own state setter (the installation sets it later).
class TestUpdater : public Updater {
public:
    using Updater::Updater;
    using Updater::setState;
};

QCoro::Task<QByteArray> answer(QByteArray body) { co_return body; }
QCoro::Task<QByteArray> refuse() { throw std::runtime_error("unreachable"); co_return {}; }
QCoro::Task<QByteArray> answerLater(QByteArray body, Ms delay)
{
    co_await sleepFor(delay);
    co_return body;
}

// Runs a check detached; the answer lands in `out` when it comes.
QCoro::Task<> checkInto(Updater& u, std::optional<Outcome>& out) { out = co_await u.check(); }

// A stand-in for the network: answers with a fixed body or fails, and counts its calls.
struct FeedServer {
    std::optional<QByteArray> body;  // none: the fetch fails
    int calls = 0;
    QUrl asked;
    Updater::Fetch fetch()
    {
        return [this](QUrl url) {
            ++calls;
            asked = url;
            return body ? answer(*body) : refuse();
        };
    }
};

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bundle = writeBundle(R"({"id":"test.tonwirbel","version":"2.3","build":"7"})");
    }
    QString writeBundle(const QByteArray& text, const QString& name = QStringLiteral("bundle.json"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    Updater::Setup setup(bool karaoke = false)
    {
        return Updater::Setup{.bundle = bundle, .karaoke = karaoke, .fetch = server.fetch()};
    }
    static Outcome run(Updater& u) { return QCoro::waitFor(u.check()); }

    QTemporaryDir dir;
    QString bundle;
    FeedServer server;
    const QUrl source{QStringLiteral("https://updates.tonwirbel.example/tonwirbel/update.json")};
};

QByteArray feed(const char* build, const char* extra = R"(,"notes":"Neue Fragen")")
{
    return QByteArray(R"({"version":"2.4","build":)") + build +
           R"(,"url":"https://updates.tonwirbel.example/Tonwirbel-2.4.zip","sha256":"ab12")" + extra + "}";
}

struct CheckCase {
    const char* name;
    State before;
    std::optional<QByteArray> body;
    Outcome outcome;
    State after;
};

class Check : public UpdaterTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Check, AnswersAndSetsTheState)
{
    const CheckCase& c = GetParam();
    server.body = c.body;
    TestUpdater u(source, setup());
    u.setState(c.before);
    int changes = 0;
    QObject::connect(&u, &Updater::stateChanged, [&] { ++changes; });

    EXPECT_EQ(run(u), c.outcome);
    EXPECT_EQ(u.state(), c.after);
    EXPECT_EQ(changes, c.after == c.before ? 0 : 1);
    EXPECT_EQ(server.calls, 1);
    EXPECT_EQ(server.asked, source);
    // Only a newer build is remembered.
    EXPECT_EQ(u.feed().has_value(), c.outcome == Outcome::available);
}

const State kOffered = State::available("2.4", QStringLiteral("Neue Fragen"));
const State kFailed = State::failed("Die geladene Datei ist beschädigt.");

INSTANTIATE_TEST_SUITE_P(
    Cases, Check,
    ::testing::Values(
        CheckCase{"newerWithNotes", State::none(), feed("8"), Outcome::available, kOffered},
        CheckCase{"newerWithoutNotes", kFailed, feed("8", ""), Outcome::available, State::available("2.4", std::nullopt)},
        CheckCase{"newerWithNullNotes", State::none(), feed("8", R"(,"notes":null)"), Outcome::available,
                  State::available("2.4", std::nullopt)},
        CheckCase{"newerOverManual", State::manual(), feed("9"), Outcome::available, kOffered},
        CheckCase{"newerWithUnknownKeys", State::none(), feed("8", R"(,"notes":"Neue Fragen","sig":"x","extra":[1])"),
                  Outcome::available, kOffered},
        CheckCase{"sameBuildClearsOffer", kOffered, feed("7"), Outcome::current, State::none()},
        CheckCase{"sameBuildClearsFailure", kFailed, feed("7"), Outcome::current, State::none()},
        CheckCase{"olderBuild", State::none(), feed("3"), Outcome::current, State::none()},
        CheckCase{"sameBuildKeepsManual", State::manual(), feed("7"), Outcome::current, State::manual()},
        CheckCase{"olderBuildKeepsManual", State::manual(), feed("-1"), Outcome::current, State::manual()},
        CheckCase{"fetchFails", kOffered, std::nullopt, Outcome::offline, kOffered},
        CheckCase{"fetchFailsKeepsFailure", kFailed, std::nullopt, Outcome::offline, kFailed},
        CheckCase{"notJson", kOffered, QByteArray("<html>502</html>"), Outcome::offline, kOffered},
        CheckCase{"truncatedJson", State::none(), feed("8").chopped(1), Outcome::offline, State::none()},
        CheckCase{"emptyBody", State::none(), QByteArray(), Outcome::offline, State::none()},
        CheckCase{"notAnObject", State::none(), QByteArray("[8]"), Outcome::offline, State::none()},
        CheckCase{"missingDigest", State::none(),
                  QByteArray(R"({"version":"2.4","build":8,"url":"https://u.example/a.zip"})"), Outcome::offline,
                  State::none()},
        CheckCase{"missingVersion", State::none(),
                  QByteArray(R"({"build":8,"url":"https://u.example/a.zip","sha256":"ab"})"), Outcome::offline,
                  State::none()},
        CheckCase{"buildAsText", State::none(), feed(R"("8")"), Outcome::offline, State::none()},
        CheckCase{"buildFractional", State::none(), feed("8.5"), Outcome::offline, State::none()},
        CheckCase{"buildTooLarge", State::none(), feed("99999999999999999999"), Outcome::offline, State::none()},
        CheckCase{"notesNotText", State::none(), feed("8", R"(,"notes":5)"), Outcome::offline, State::none()},
        CheckCase{"archiveOverHttp", kFailed,
                  QByteArray(R"({"version":"2.4","build":8,"url":"http://u.example/a.zip","sha256":"ab"})"),
                  Outcome::offline, kFailed},
        CheckCase{"archiveOnFile", State::none(),
                  QByteArray(R"({"version":"2.4","build":8,"url":"file:///tmp/a.zip","sha256":"ab"})"),
                  Outcome::offline, State::none()},
        CheckCase{"archiveNotAnAddress", State::none(),
                  QByteArray(R"({"version":"2.4","build":8,"url":"https://u.example:99999/a.zip","sha256":"ab"})"),
                  Outcome::offline, State::none()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, RemembersTheOfferedFeed)
{
    server.body = feed("8");
    Updater u(source, setup());
    ASSERT_EQ(run(u), Outcome::available);
    ASSERT_TRUE(u.feed().has_value());
    EXPECT_EQ(u.feed()->version, "2.4");
    EXPECT_EQ(u.feed()->build, 8);
    EXPECT_EQ(u.feed()->url, QUrl("https://updates.tonwirbel.example/Tonwirbel-2.4.zip"));
    EXPECT_EQ(u.feed()->sha256, "ab12");
    EXPECT_EQ(u.feed()->notes, QStringLiteral("Neue Fragen"));

    // A later check that finds nothing newer clears the offer but keeps the feed.
    server.body = feed("7");
    EXPECT_EQ(run(u), Outcome::current);
    EXPECT_EQ(u.state(), State::none());
    ASSERT_TRUE(u.feed().has_value());
    EXPECT_EQ(u.feed()->build, 8);
    // And one that cannot load changes nothing at all.
    server.body.reset();
    EXPECT_EQ(run(u), Outcome::offline);
    EXPECT_EQ(u.feed()->build, 8);
}

TEST_F(UpdaterTest, RepeatedOfferNotifiesOnce)
{
    server.body = feed("8");
    Updater u(source, setup());
    int changes = 0;
    QObject::connect(&u, &Updater::stateChanged, [&] { ++changes; });
    EXPECT_EQ(run(u), Outcome::available);
    EXPECT_EQ(run(u), Outcome::available);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(server.calls, 2);
}

TEST_F(UpdaterTest, KaraokeEditionNeverAsks)
{
    server.body = feed("8");
    TestUpdater u(source, setup(/*karaoke=*/true));
    u.setState(kFailed);
    EXPECT_EQ(run(u), Outcome::current);
    EXPECT_EQ(server.calls, 0);
    EXPECT_EQ(u.state(), kFailed);
    EXPECT_FALSE(u.feed().has_value());
}

TEST_F(UpdaterTest, RunningInstallationAnswersAvailableWithoutAsking)
{
    server.body = feed("3");
    TestUpdater u(source, setup());
    u.setState(State::working());
    EXPECT_EQ(run(u), Outcome::available);
    EXPECT_EQ(server.calls, 0);
    EXPECT_EQ(u.state(), State::working());
}

TEST_F(UpdaterTest, InstallationBegunDuringTheCheckKeepsItsState)
{
    test::VirtualTime time;
    for (const char* build : {"3", "8"}) {
        int calls = 0;
        Updater::Setup s = setup();
        const QByteArray body = feed(build);
        s.fetch = [&calls, body](QUrl) {
            ++calls;
            return answerLater(body, Ms(500));
        };
        TestUpdater u(source, s);
        std::optional<Outcome> outcome;
        checkInto(u, outcome);
        EXPECT_FALSE(outcome.has_value());
        u.setState(State::working());
        time.advance(Ms(600));
        ASSERT_TRUE(outcome.has_value()) << build;
        EXPECT_EQ(*outcome, Outcome::available) << build;
        EXPECT_EQ(u.state(), State::working()) << build;
        EXPECT_FALSE(u.feed().has_value()) << build;
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(UpdaterTest, OnlyHttpsFeedAddressesAreAsked)
{
    server.body = feed("8");
    for (const char* address : {"http://updates.tonwirbel.example/tonwirbel/update.json",
                                "file:///tmp/tonwirbel/update.json", "ftp://updates.tonwirbel.example/update.json",
                                "https:///tonwirbel/update.json", "update.json", ""}) {
        Updater u(QUrl(address), setup());
        EXPECT_EQ(run(u), Outcome::offline) << address;
        EXPECT_EQ(u.state(), State::none()) << address;
    }
    EXPECT_EQ(server.calls, 0);
}

TEST_F(UpdaterTest, RefusedConnectionIsOffline)
{
    // A loopback port with nothing listening; no other address is ever contacted.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QUrl address(QStringLiteral("https://127.0.0.1:%1/tonwirbel/update.json").arg(port));
    TestUpdater u(address, Updater::Setup{.bundle = bundle, .karaoke = false, .fetch = {}});
    u.setState(kOffered);
    EXPECT_EQ(run(u), Outcome::offline);
    EXPECT_EQ(u.state(), kOffered);
    EXPECT_FALSE(u.feed().has_value());
}

TEST_F(UpdaterTest, SilentServerIsOfflineAfterTheTimeLimit)
{
    // A loopback server that takes the connection and never answers.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    test::VirtualTime time;
    const QUrl address(QStringLiteral("https://127.0.0.1:%1/tonwirbel/update.json").arg(silent.serverPort()));
    TestUpdater u(address, Updater::Setup{.bundle = bundle, .karaoke = false, .fetch = {}});
    u.setState(kFailed);
    std::optional<Outcome> outcome;
    checkInto(u, outcome);
    ASSERT_TRUE(test::waitUntil([&] { return silent.hasPendingConnections(); }, 5000));
    time.advance(Updater::kFeedTimeout - Ms(100));
    EXPECT_FALSE(outcome.has_value());
    time.advance(Ms(200));
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ(*outcome, Outcome::offline);
    EXPECT_EQ(u.state(), kFailed);
}

TEST_F(UpdaterTest, StartsWithNothingToShow)
{
    Updater u(source, setup());
    EXPECT_EQ(u.state(), State::none());
    EXPECT_FALSE(u.feed().has_value());
    EXPECT_EQ(u.source(), source);
    EXPECT_FALSE(u.beforeRestart());
    EXPECT_EQ(server.calls, 0);
}

TEST_F(UpdaterTest, KeepsTheRestartHook)
{
    Updater u(source, setup());
    int runs = 0;
    u.setBeforeRestart([&] { ++runs; });
    ASSERT_TRUE(u.beforeRestart());
    EXPECT_EQ(runs, 0);
    u.beforeRestart()();
    EXPECT_EQ(runs, 1);
}

TEST_F(UpdaterTest, VersionAndBuildFromTheManifest)
{
    Updater u(source, setup());
    EXPECT_EQ(u.version(), "2.3");
    EXPECT_EQ(u.currentBuild(), 7);
}

TEST_F(UpdaterTest, MissingManifestGivesNoVersionAndBuildZero)
{
    bundle = dir.filePath("nowhere/bundle.json");
    server.body = feed("1", "");
    Updater u(source, setup());
    EXPECT_EQ(u.version(), "");
    EXPECT_EQ(u.currentBuild(), 0);
    // Any real build is newer than an unknown one.
    EXPECT_EQ(run(u), Outcome::available);
}

struct ManifestCase {
    const char* name;
    const char* text;
    const char* version;
    std::int64_t build;
    std::optional<const char*> id;
};

class Manifest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(Manifest, ReadsWhatItCan)
{
    const ManifestCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("bundle.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.text);
    f.close();
    const Bundle b = Bundle::read(path);
    EXPECT_EQ(b.version, QString::fromUtf8(c.version));
    EXPECT_EQ(b.build, c.build);
    EXPECT_EQ(b.id.has_value(), c.id.has_value());
    if (c.id && b.id) {
        EXPECT_EQ(*b.id, QString::fromUtf8(*c.id));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Manifest,
    ::testing::Values(
        ManifestCase{"complete", R"({"id":"a.b","version":"1.4","build":"42"})", "1.4", 42, "a.b"},
        ManifestCase{"plusSign", R"({"version":"1.4","build":"+42"})", "1.4", 42, std::nullopt},
        ManifestCase{"minusSign", R"({"version":"1.4","build":"-3"})", "1.4", -3, std::nullopt},
        ManifestCase{"buildAsNumber", R"({"version":"1.4","build":42})", "1.4", 0, std::nullopt},
        ManifestCase{"buildWithSpace", R"({"version":"1.4","build":" 42"})", "1.4", 0, std::nullopt},
        ManifestCase{"buildWithTrailingSpace", R"({"version":"1.4","build":"42 "})", "1.4", 0, std::nullopt},
        ManifestCase{"buildDotted", R"({"version":"1.4","build":"4.2"})", "1.4", 0, std::nullopt},
        ManifestCase{"buildSignOnly", R"({"version":"1.4","build":"-"})", "1.4", 0, std::nullopt},
        ManifestCase{"buildEmpty", R"({"version":"1.4","build":""})", "1.4", 0, std::nullopt},
        ManifestCase{"buildOutOfRange", R"({"version":"1.4","build":"99999999999999999999"})", "1.4", 0,
                     std::nullopt},
        ManifestCase{"versionNotText", R"({"id":"a.b","version":1.4,"build":"5"})", "", 5, "a.b"},
        ManifestCase{"versionMissing", R"({"build":"5"})", "", 5, std::nullopt},
        ManifestCase{"unknownKeysIgnored", R"({"version":"1.4","build":"5","x":{}})", "1.4", 5, std::nullopt},
        ManifestCase{"notJson", "version=1.4", "", 0, std::nullopt},
        ManifestCase{"notAnObject", R"(["1.4"])", "", 0, std::nullopt},
        ManifestCase{"empty", "", "", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bundle, TheBuildStagesTheManifest)
{
    // The staged install folder: share/tonwirbel/quiz lies three levels below it.
    const QString path = QDir::cleanPath(QStringLiteral(TW_CONTENT_DIR "/../../../bundle.json"));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const Bundle b = Bundle::read(path);
    EXPECT_FALSE(b.version.isEmpty());
    EXPECT_GE(b.build, 1);
    ASSERT_TRUE(b.id.has_value());
    EXPECT_EQ(*b.id, QString::fromUtf8(build::bundleId));
}

TEST(Updater, HomeIsHttpsOnTheMakersServer)
{
    const QUrl home = Updater::home();
    EXPECT_TRUE(home.isValid());
    EXPECT_EQ(home.scheme(), "https");
    EXPECT_FALSE(home.host().isEmpty());
    EXPECT_EQ(home.authority(), QString::fromUtf8(build::updateHost));
    EXPECT_TRUE(home.path().endsWith("/tonwirbel/update.json"));
    // A default-made updater asks that address.
    Updater u;
    EXPECT_EQ(u.source(), home);
}

TEST(Edition, DeliveredBuildSwitches)
{
    // The delivered configuration; another edition is a build with other cache values.
    EXPECT_EQ(Edition::karaoke, false);
    EXPECT_EQ(Edition::lyricsNote(), QString());
}

}  // namespace
}  // namespace tw
