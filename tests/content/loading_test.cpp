#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "content/content.h"

using namespace tw;

namespace {

const char* kQuiz = R"({"id":"%1","songs":[{"a":"Nena","t":"99 Luftballons","y":1983},{"a":"Beyonce\u0301","t":"Halo","y":2008}],
  "trivia":[{"q":"Wer?","a":"Sie"}],"themes":[{"id":"80s","name":"Achtziger","sub":"s","pool":[0,1]}],
  "artistLabel":"Interpret","yearTol":2,"maxPlayers":8,"defaultNames":["Anna"]})";

class ContentFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("parents.json", QString::fromUtf8(kQuiz).arg("p").toUtf8());
        write("generations.json", QString::fromUtf8(kQuiz).arg("g").toUtf8());
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void remove(const QString& name) { QFile::remove(dir.filePath(name)); }
    QString path() const { return dir.path(); }

    // The file named by the error of a failing load.
    QString failingFile()
    {
        try {
            Content::load(path());
        } catch (const ContentError& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(e.file()), -1);
            return QFileInfo(e.file()).fileName();
        }
        return {};
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(ContentFolder, LoadsBothQuizzesAndEmptySideFilesWhenMissing)
{
    const Content c = Content::load(path());
    ASSERT_EQ(c.quizzes.size(), 2u);
    EXPECT_EQ(c.quizzes.at("parents").id, QStringLiteral("p"));
    EXPECT_EQ(c.quizzes.at("generations").id, QStringLiteral("g"));
    EXPECT_EQ(c.quizzes.at("parents").songs.size(), 2u);
    EXPECT_TRUE(c.partySongs.empty());
    EXPECT_TRUE(c.partyQuestions.empty());
    EXPECT_TRUE(c.appleIds.empty());
    EXPECT_TRUE(c.unavailable.empty());
}

TEST_F(ContentFolder, QuizFailuresNameTheFile)
{
    struct Case { const char* file; QByteArray bytes; bool removeIt; const char* failing; };
    const Case cases[] = {
        {"parents.json", {}, true, "parents.json"},
        {"generations.json", {}, true, "generations.json"},
        {"parents.json", "", false, "parents.json"},
        {"parents.json", "{\"id\":", false, "parents.json"},
        {"parents.json", "[]", false, "parents.json"},
        {"generations.json", "null", false, "generations.json"},
        // one song without a year fails the whole quiz
        {"generations.json", QString::fromUtf8(kQuiz).arg("g").replace(",\"y\":1983", "").toUtf8(), false,
         "generations.json"},
        // an index outside the songs
        {"parents.json", QString::fromUtf8(kQuiz).arg("p").replace("[0,1]", "[0,2]").toUtf8(), false, "parents.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.bytes.toStdString());
        SetUp();
        if (c.removeIt) remove(c.file);
        else write(c.file, c.bytes);
        EXPECT_EQ(failingFile(), QString::fromUtf8(c.failing));
    }
}

TEST_F(ContentFolder, FirstFailureStopsTheLoading)
{
    write("parents.json", "garbage");
    remove("generations.json");
    EXPECT_EQ(failingFile(), QStringLiteral("parents.json"));
}

TEST_F(ContentFolder, FolderInPlaceOfAQuizFileFails)
{
    remove("parents.json");
    ASSERT_TRUE(QDir(path()).mkdir("parents.json"));
    EXPECT_EQ(failingFile(), QStringLiteral("parents.json"));
}

TEST_F(ContentFolder, ExtraKeysLoad)
{
    write("parents.json", R"({"id":"p","future":{"x":1},"songs":[{"a":"A","t":"T","y":1,"zz":[]}],"trivia":[],
        "themes":[{"id":"t","name":"n","sub":"s","more":true}],"artistLabel":"I","yearTol":0,"maxPlayers":2,
        "defaultNames":[],"party":{"name":"P","sub":"S","pool":[0],"extra":null}})");
    const Quiz q = Quiz::load("parents", path());
    EXPECT_EQ(q.songs.size(), 1u);
    EXPECT_TRUE(q.party.has_value());
}

TEST_F(ContentFolder, OnlyTheTwoQuizNamesAreLoaded)
{
    write("state.json", QString::fromUtf8(kQuiz).arg("s").toUtf8());
    QDir(path()).mkdir("sub");
    write("sub/x.json", QString::fromUtf8(kQuiz).arg("x").toUtf8());
    for (const char* name : {"state", "sub/x", "../parents", "Parents", ""}) {
        EXPECT_THROW(Quiz::load(QString::fromUtf8(name), path()), ContentError) << name;
    }
    EXPECT_NO_THROW(Quiz::load("parents", path()));
}

TEST_F(ContentFolder, SideFilesAreReadOrCountAsEmpty)
{
    const char* partySong = R"({"a":"Queen","t":"Bohemian Rhapsody","y":1975,"id":"","dur":354,"from":0,"to":0})";
    write("party.json", QByteArray("[") + partySong + "," + QByteArray(partySong).replace("Queen", "Abba") + "]");
    write("fragen.json", R"([{"q":"Wer?","a":"Sie","ok":["sie"]}])");
    write("apple-ids.json", R"({"Beyonce\u0301|Halo":"123","Nena|99 Luftballons":"456"})");
    write("unavailable.json", R"(["Nena|99 Luftballons","Nena|99 Luftballons","Beyonc\u00e9|Halo"])");
    Content c = Content::load(path());
    EXPECT_EQ(c.partySongs.size(), 2u);
    EXPECT_EQ(c.partySongs[0].dur, 354.0);
    EXPECT_EQ(c.partyQuestions.size(), 1u);
    // Texts are read in one normal form, so a key from the quiz finds its entry either way.
    const Quiz& q = c.quizzes.at("parents");
    EXPECT_EQ(c.appleIds.at(q.songs[1].key()), QStringLiteral("123"));
    EXPECT_EQ(c.unavailable, (std::set<QString>{q.songs[0].key(), q.songs[1].key()}));

    struct Case { const char* file; const char* bytes; };
    const Case damaged[] = {
        {"party.json", R"([{"a":"Queen","t":"X","y":1975,"id":"","from":0,"to":0}])"},  // one song lacks "dur"
        {"party.json", R"([{"a":"Queen","t":"X","y":1975,"id":"","dur":1,"from":0,"to":0,"film":5}])"},
        {"party.json", "{}"},
        {"fragen.json", R"([{"q":"Wer?","a":"Sie"}])"},
        {"fragen.json", "not json"},
        {"apple-ids.json", R"({"A|B":123})"},
        {"apple-ids.json", R"(["A|B","123"])"},
        {"unavailable.json", R"(["A|B",1])"},
        {"unavailable.json", R"({"A|B":true})"},
        {"unavailable.json", ""},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(std::string(d.file) + ": " + d.bytes);
        write(d.file, d.bytes);
        c = Content::load(path());
        const QString f = QString::fromUtf8(d.file);
        if (f == "party.json") { EXPECT_TRUE(c.partySongs.empty()); }
        if (f == "fragen.json") { EXPECT_TRUE(c.partyQuestions.empty()); }
        if (f == "apple-ids.json") { EXPECT_TRUE(c.appleIds.empty()); }
        if (f == "unavailable.json") { EXPECT_TRUE(c.unavailable.empty()); }
        EXPECT_EQ(c.quizzes.size(), 2u);
    }
}
