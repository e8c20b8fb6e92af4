// The program as a user starts it: from an install folder with its content beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// An install folder: bin/tonwirbel and share/tonwirbel/quiz with the shipped files, less `drop`.
QString install(const QTemporaryDir& dir, const QStringList& drop = {}, const QString& damage = {})
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString quiz = dir.filePath(QStringLiteral("share/tonwirbel/quiz"));
    QDir().mkpath(bin);
    QDir().mkpath(quiz);
    QFile::copy(QStringLiteral(TW_PROGRAM), bin + "/tonwirbel");
    QDir src(QStringLiteral(TW_CONTENT_DIR));
    for (const QString& name : src.entryList({QStringLiteral("*.json")}, QDir::Files))
        if (!drop.contains(name)) QFile::copy(src.filePath(name), quiz + "/" + name);
    if (!damage.isEmpty()) {
        QFile f(quiz + "/" + damage);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("{\"id\": ");
    }
    return bin + "/tonwirbel";
}

}  // namespace

TEST(Program, ABrokenQuizFileEndsWithStatusOneAndNamesTheFile)
{
    struct Case { const char* name; QStringList drop; QString damage; QString file; };
    const Case cases[] = {
        {"parents missing", {"parents.json"}, {}, "parents.json"},
        {"generations missing", {"generations.json"}, {}, "generations.json"},
        {"generations damaged", {}, "generations.json", "generations.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(install(dir, c.drop, c.damage), {});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_TRUE(out.contains(c.file)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("beschädigt"))) << out.toStdString();
    }
}

TEST(Program, WithItsContentItStaysOpenWithoutTheSideFiles)
{
    QTemporaryDir dir;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(install(dir, {"party.json", "fragen.json", "apple-ids.json", "unavailable.json"}), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Still running after a while: the content loaded and the window is up.
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAll().toStdString();
    p.kill();
    p.waitForFinished(5000);
}
