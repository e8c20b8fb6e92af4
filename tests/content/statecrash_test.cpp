#include <random>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "content/saved.h"
#include "crashwriter/crashstate.h"
#include "savedfixture.h"

using namespace tw;

// A writer process killed at random moments, again and again, always leaves one whole state:
// the old one or the new one, never a part or a mix.
TEST(StateFileCrash, AKilledWriterLeavesOneWholeState)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Tonwirbel/state.json"));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned long> pauseUs(0, 30000);

    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(TW_CRASHWRITER), {file});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Its first state is on disk; from here on it writes without a break.
        ASSERT_TRUE(writer.waitForReadyRead(10000));
        QThread::usleep(pauseUs(random));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

        const auto bytes = test::fileBytes(file);
        ASSERT_TRUE(bytes.has_value()) << "the state file is gone";
        Saved onDisk;
        ASSERT_NO_THROW(onDisk = Saved::decode(*bytes)) << "cut off at " << bytes->size() << " bytes";
        ASSERT_EQ(onDisk, test::crashState(onDisk.memory.game));
    }
}
