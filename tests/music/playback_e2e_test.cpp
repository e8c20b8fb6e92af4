// The whole stack on real parts: a generated music folder, the SQLite index, the streaming
// deck and the controller, with real playback through QMediaPlayer (PulseAudio null sink when
// scripts/test provides one).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "music/appledeck.h"
#include "music/musicservice.h"
#include "music/platform/localmusic.h"
#include "music/platform/qtplayers.h"
#include "music/texts.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;
using Kind = MusicService::PlaybackKind;

namespace {

struct PlaybackStack : ::testing::Test {
    QTemporaryDir tmp;
    QString music = tmp.filePath("Musik");
    std::unique_ptr<LocalMusic> local;
    std::unique_ptr<AppleDeck> deck;
    std::unique_ptr<MusicService> svc;

    void SetUp() override
    {
        QDir().mkpath(music + "/Kai Berg");
        ASSERT_TRUE(makeTone(music + "/Die Nachtfalter - Nachtfahrt.flac", 4.0, 440));
        ASSERT_TRUE(writeTags(music + "/Die Nachtfalter - Nachtfahrt.flac",
                              Tags{"Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer", 1975, {}, pngImage(900, 900)}));
        ASSERT_TRUE(makeTone(music + "/Kai Berg/Sommerlied.ogg", 2.0, 660));
        ASSERT_TRUE(writeTags(music + "/Kai Berg/Sommerlied.ogg", Tags{"Kai Berg", "Sommerlied", "Sommer", 2004}));
        ASSERT_TRUE(makeTone(music + "/Mia Sand - Regen.wav", 2.0, 550));  // no tags: the file name
        // A song whose audio is cut off after its header, with a preview clip beside it.
        ASSERT_TRUE(makeTone(tmp.filePath("whole.flac"), 3.0, 330));
        QFile whole(tmp.filePath("whole.flac"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(music + "/Lena Tal - Regenbogen.flac");
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(3000));
        cut.close();
        ASSERT_TRUE(makeTone(music + "/Lena Tal - Regenbogen.preview.ogg", 1.0, 880));

        local = std::make_unique<LocalMusic>(
            LocalMusic::Paths{music, tmp.filePath("cache/library.sqlite"), tmp.filePath("cache/covers")});
        deck = std::make_unique<AppleDeck>(local->catalog(), local->player(), local->clips());
        svc = std::make_unique<MusicService>(*deck, false, &local->access());
    }

    void TearDown() override
    {
        if (svc) svc->stop();
        svc.reset();
        deck.reset();
        local.reset();
        processEvents();
    }

    bool waitFor(Kind kind, int ms = 15000)
    {
        return waitUntil([&] { return svc->playbackState() == kind; }, ms);
    }
};

int countLines(const QByteArray& out)
{
    int n = 0;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty()) ++n;
    return n;
}

int sinkInputs()
{
    QProcess p;
    p.start("pactl", {"list", "short", "sink-inputs"});
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return countLines(p.readAllStandardOutput());
}

}  // namespace

TEST_F(PlaybackStack, QuizSongPlaysPausesSeeksAndEnds)
{
    int found = 0;
    deck->setOnFound([&] { ++found; });
    Track quiz = track("Die Nachtfalter", "Nachtfahrt", 1975);
    quiz.al = "Eine Nacht am Meer";
    quiz.am = "https://music.example/de/album/x/1?i=1440857781";  // an id of the old catalogue

    svc->play(quiz);
    EXPECT_EQ(svc->playbackState(), Kind::loading);
    ASSERT_TRUE(waitFor(Kind::playing)) << svc->playbackMessage().toStdString();
    EXPECT_EQ(svc->access().kind, MusicService::ready);
    // Found by search under the local id, and remembered.
    EXPECT_EQ(found, 1);
    ASSERT_EQ(deck->found().count(quiz.key()), 1u);
    EXPECT_TRUE(deck->found().at(quiz.key()).startsWith('L'));
    EXPECT_NEAR(svc->duration(), 4.0, 0.1);
    ASSERT_TRUE(svc->artworkURL().has_value());
    EXPECT_TRUE(QFileInfo::exists(svc->artworkURL()->toLocalFile()));
    EXPECT_FALSE(svc->previewReason().has_value());

    // Sound really goes out through the audio server.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        EXPECT_GE(sinkInputs(), 1);
    }

    // The position advances.
    ASSERT_TRUE(waitUntil([&] { return svc->time() > 0.4; }, 5000));
    EXPECT_TRUE(deck->isPlaying());

    // Pause holds the position.
    svc->pauseNow();
    EXPECT_EQ(svc->playbackState(), Kind::paused);
    const double held = svc->time();
    waitUntil([] { return false; }, 700);
    EXPECT_NEAR(deck->time(), held, 0.1);
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_EQ(svc->playbackState(), Kind::paused);

    // Seek while paused, then resume from there.
    svc->seek(2.0);
    ASSERT_TRUE(waitUntil([&] { return std::abs(deck->time() - 2.0) < 0.15; }, 3000)) << deck->time();
    svc->resumeNow();
    ASSERT_TRUE(waitFor(Kind::playing, 8000));
    ASSERT_TRUE(waitUntil([&] { return svc->time() > 2.2; }, 5000));

    // The end of the file is the end of the song.
    ASSERT_TRUE(waitFor(Kind::ended, 10000));
    EXPECT_DOUBLE_EQ(svc->time(), svc->duration());

    // Resume after the end starts it again from the beginning.
    svc->resumeNow();
    ASSERT_TRUE(waitFor(Kind::playing, 8000));
    EXPECT_LT(svc->now(), 1.5);

    // Playing the same song again loads the same file again (no wait for a limit).
    svc->play(quiz);
    ASSERT_TRUE(waitFor(Kind::playing, 8000));
    EXPECT_EQ(found, 1);

    svc->stop();
    EXPECT_EQ(svc->playbackState(), Kind::idle);
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(deck->isPlaying());
}

TEST_F(PlaybackStack, DamagedSongPlaysItsLoopingPreview)
{
    svc->play(track("Lena Tal", "Regenbogen", 2012));
    ASSERT_TRUE(waitFor(Kind::playing)) << svc->playbackMessage().toStdString();
    ASSERT_TRUE(svc->previewReason().has_value());
    EXPECT_EQ(*svc->previewReason(), "Die Musikdatei ist beschädigt oder enthält kein Audio.");
    EXPECT_EQ(svc->duration(), 30);
    EXPECT_TRUE(deck->inPreview());
    // The 1 s clip goes round: after 2.5 s it still sounds, at a position inside the clip.
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(svc->playbackState(), Kind::playing);
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_LT(deck->time(), 1.05);
    svc->pauseNow();
    EXPECT_FALSE(deck->isPlaying());
    svc->stop();
    EXPECT_FALSE(deck->inPreview());
}

TEST_F(PlaybackStack, SongsOfEveryFormatPlayAndAMissingSongIsReported)
{
    for (const Track& t : {track("Kai Berg", "Sommerlied", 2004), track("Mia Sand", "Regen", 2010)}) {
        SCOPED_TRACE(t.t.toStdString());
        svc->play(t);
        ASSERT_TRUE(waitFor(Kind::playing)) << svc->playbackMessage().toStdString();
        ASSERT_TRUE(waitUntil([&] { return svc->time() > 0.2; }, 5000));
    }
    svc->play(track("Niemand", "Gibt es nicht", 1999));
    ASSERT_TRUE(waitFor(Kind::unavailable));
    EXPECT_EQ(svc->playbackMessage(), texts::kNoSuchSong);
}

TEST_F(PlaybackStack, FileGoneAfterTheScanWithoutAPreview)
{
    Track t = track("Kai Berg", "Sommerlied", 2004);
    svc->play(t);
    ASSERT_TRUE(waitFor(Kind::playing));
    svc->stop();
    // Replaced by garbage after it was indexed: the song cannot be prepared and has no clip.
    QFile f(music + "/Kai Berg/Sommerlied.ogg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("kein Ogg mehr");
    f.close();
    // A new deck without the cache of this one, over the same library.
    svc.reset();
    deck = std::make_unique<AppleDeck>(local->catalog(), local->player(), local->clips());
    svc = std::make_unique<MusicService>(*deck, false, &local->access());
    svc->play(t);
    ASSERT_TRUE(waitFor(Kind::unavailable));
    EXPECT_EQ(svc->playbackMessage(), "Apple Music meldet: Die Musikdatei ist beschädigt oder enthält kein Audio.");
}

TEST_F(PlaybackStack, StopSilencesEvenAStartAskedForJustBeforeIt)
{
    svc->play(track("Die Nachtfalter", "Nachtfahrt", 1975));
    ASSERT_TRUE(waitFor(Kind::playing)) << svc->playbackMessage().toStdString();
    svc->pauseNow();
    QMediaPlayer* media = static_cast<QtMusicPlayer&>(local->player()).media();
    ASSERT_NE(media, nullptr);
    bool stopped = false;
    int startsAfterStop = 0;
    QObject::connect(media, &QMediaPlayer::playbackStateChanged, media, [&](QMediaPlayer::PlaybackState s) {
        if (stopped && s == QMediaPlayer::PlayingState) ++startsAfterStop;
    });
    // The start that resumeNow asks for is still on its way when stop comes.
    svc->resumeNow();
    svc->stop();
    stopped = true;
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(startsAfterStop, 0);
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_EQ(svc->playbackState(), Kind::idle);
}
