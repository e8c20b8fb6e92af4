#include <csignal>
#include <memory>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTemporaryDir>

#include "content/statewriter.h"
#include "savedfixture.h"
#include "testsupport.h"

using namespace tw;

namespace {

// Every message the program logs, from any thread.
QMutex g_logLock;
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&g_logLock);
    g_log.append(text);
}

QStringList loggedLines()
{
    QMutexLocker lock(&g_logLock);
    return g_log;
}

const QString kFailed = QStringLiteral("Tonwirbel: Speichern fehlgeschlagen: ");

// A state much larger than the full one: a long played-songs memory.
Saved bigSaved()
{
    Saved s = test::fullSaved();
    for (int n = 0; n < 400; ++n) s.memory.last[QStringLiteral("Künstler %1|Titel %1").arg(n)] = n;
    return s;
}

class StateWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            QMutexLocker lock(&g_logLock);
            g_log.clear();
        }
        previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    std::unique_ptr<StateWriter> writer(std::optional<QString> file)
    {
        auto w = std::make_unique<StateWriter>(std::move(file));
        w->setSnapshot([this] {
            ++snapshots;
            return state;
        });
        return w;
    }
    QString path() const { return dir.filePath(QStringLiteral("Tonwirbel/state.json")); }
    // The file as a whole saved state; none when missing or not decodable.
    std::optional<Saved> onDisk(const QString& file) const
    {
        const auto bytes = test::fileBytes(file);
        if (!bytes) return std::nullopt;
        try {
            return Saved::decode(*bytes);
        } catch (const json::DecodeError&) {
            return std::nullopt;
        }
    }
    std::optional<Saved> onDisk() const { return onDisk(path()); }
    bool diskHolds(std::int64_t game) const
    {
        const auto s = onDisk();
        return s && s->memory.game == game;
    }

    QTemporaryDir dir;
    test::VirtualTime time;
    Saved state = test::fullSaved();
    int snapshots = 0;
    QtMessageHandler previousHandler = nullptr;
};

}  // namespace

TEST_F(StateWriterTest, BurstOfSavesGivesOneWriteWithTheStateAtTheEndOfTheDelay)
{
    auto w = writer(path());
    for (int n = 1; n <= 10; ++n) {  // t = 0, 20, ... 180
        state.memory.game = n;
        w->save();
        time.advance(Ms(20));
    }
    time.advance(Ms(40));  // t = 240
    state.memory.game = 99;  // changed without a save of its own: still part of this write
    time.advance(Ms(9));
    EXPECT_EQ(snapshots, 0);
    EXPECT_TRUE(w->pending());
    EXPECT_FALSE(QFile::exists(path()));

    time.advance(Ms(1));  // t = 250: the delay ends
    EXPECT_EQ(snapshots, 1);
    EXPECT_FALSE(w->pending());
    ASSERT_TRUE(test::waitUntil([&] { return diskHolds(99); }));
    time.advance(Ms(1000));
    EXPECT_EQ(snapshots, 1);

    // A change after the snapshot starts a new delay.
    state.memory.game = 100;
    w->save();
    time.advance(Ms(249));
    EXPECT_EQ(snapshots, 1);
    time.advance(Ms(1));
    EXPECT_EQ(snapshots, 2);
    ASSERT_TRUE(test::waitUntil([&] { return diskHolds(100); }));
    EXPECT_EQ(loggedLines(), QStringList{});
}

TEST_F(StateWriterTest, FlushWritesAtOnceAndTheCancelledDelayStillWritesOnceMore)
{
    auto w = writer(path());
    state.memory.game = 1;
    w->save();
    time.advance(Ms(100));
    state.memory.game = 2;
    w->flush();
    // Written when flush returns, without any further event or time.
    EXPECT_EQ(snapshots, 1);
    EXPECT_TRUE(diskHolds(2));
    EXPECT_FALSE(w->pending());

    state.memory.game = 3;
    time.advance(Ms(0));  // the end of the cancelled delay runs right after
    EXPECT_EQ(snapshots, 2);
    ASSERT_TRUE(test::waitUntil([&] { return diskHolds(3); }));
    time.advance(Ms(1000));
    EXPECT_EQ(snapshots, 2);

    // Without a pending save a flush is one write and nothing follows.
    state.memory.game = 4;
    w->flush();
    EXPECT_TRUE(diskHolds(4));
    time.advance(Ms(1000));
    EXPECT_EQ(snapshots, 3);
    EXPECT_EQ(loggedLines(), QStringList{});
}

TEST_F(StateWriterTest, WritesRunInOrderAndFlushWaitsForTheEarlierOnes)
{
    auto w = writer(path());
    state = bigSaved();
    for (int n = 1; n <= 20; ++n) {
        state.memory.game = n;
        w->write(false);
    }
    state = test::fullSaved();
    state.memory.game = 21;
    w->flush();
    EXPECT_TRUE(diskHolds(21));
    w.reset();  // lets anything still queued run; nothing may come after the flushed state
    EXPECT_EQ(onDisk(), state);
    EXPECT_EQ(snapshots, 21);
}

TEST_F(StateWriterTest, MissingFoldersAreCreatedAndTheStateReadsBackWhole)
{
    const QString deep = dir.filePath(QStringLiteral("a/b/Tonwirbel/state.json"));
    auto w = writer(deep);
    w->flush();
    EXPECT_EQ(Saved::read(deep), test::fullSaved());
    EXPECT_EQ(test::fileBytes(deep), test::fullSaved().encode());
    // Nothing but the state file is left in its folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("a/b/Tonwirbel"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("state.json")});
    EXPECT_EQ(loggedLines(), QStringList{});
}

TEST_F(StateWriterTest, WithoutALocationNothingHappens)
{
    auto w = writer(std::nullopt);
    w->save();
    EXPECT_FALSE(w->pending());
    time.advance(Ms(1000));
    w->flush();
    w->write(false);
    w->write(true);
    w.reset();
    EXPECT_EQ(snapshots, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(loggedLines(), QStringList{});
}

TEST_F(StateWriterTest, DestroyingTheWriterFinishesQueuedWritesAndDropsThePendingSave)
{
    auto w = writer(path());
    state.memory.game = 7;
    w->write(false);
    w->save();
    w.reset();
    EXPECT_TRUE(diskHolds(7));
    time.advance(Ms(1000));
    EXPECT_EQ(snapshots, 1);
}

// Each case makes the write fail in a way that also stops root; the next write after the cause
// is gone succeeds.
TEST_F(StateWriterTest, AFailedWriteLogsOneLineAndKeepsThePreviousFile)
{
    struct Case {
        const char* name;
        QString file;
        bool old;                       // an older state is on disk before
        std::function<void()> block;    // makes the coming write fail
        std::function<void()> unblock;  // lets the following one succeed
    };
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    const QString folderFile = dir.filePath(QStringLiteral("c/state.json"));
    const std::vector<Case> cases = {
        {"a file stands where a parent folder belongs", dir.filePath(QStringLiteral("blocker/Tonwirbel/state.json")), false,
         [&] { ASSERT_TRUE(test::putFile(blocker, "x")); }, [&] { ASSERT_TRUE(QFile::remove(blocker)); }},
        {"a folder stands where the file belongs", folderFile, false,
         [&] { ASSERT_TRUE(QDir().mkpath(folderFile + QStringLiteral("/inside"))); },
         [&] { ASSERT_TRUE(QDir(folderFile).removeRecursively()); }},
        {"the disk takes no more bytes", path(), true,
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
             rlimit small = unlimited;
             small.rlim_cur = 4096;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] {
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QMutexLocker lock(&g_logLock);
            g_log.clear();
        }
        auto w = writer(c.file);
        if (c.old) {
            state = test::fullSaved();
            state.memory.game = 1;
            ASSERT_TRUE(StateWriter::writeFile(c.file, state));
        }
        const auto oldBytes = test::fileBytes(c.file);

        c.block();
        state = bigSaved();
        state.memory.game = 2;
        w->flush();
        c.unblock();

        const QStringList lines = loggedLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(kFailed)) << lines[0].toStdString();
        EXPECT_GT(lines[0].size(), kFailed.size() + 3) << "the reason is missing";
        if (c.old) {
            EXPECT_EQ(test::fileBytes(c.file), oldBytes);
            EXPECT_EQ(QDir(QFileInfo(c.file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("state.json")})
                << "a temporary file was left behind";
        }
        EXPECT_EQ(state.memory.game, 2);

        // No retry of its own; the next save tries again.
        time.advance(Ms(1000));
        EXPECT_EQ(snapshots, 1);
        w->save();
        time.advance(StateWriter::kDelay);
        ASSERT_TRUE(test::waitUntil([&] {
            const auto s = onDisk(c.file);
            return s && s->memory.game == 2;
        }));
        EXPECT_EQ(loggedLines().size(), 1);
        w.reset();
        snapshots = 0;
    }
}
