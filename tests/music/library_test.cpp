#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "music/musicservice.h"
#include "music/platform/libraryindex.h"
#include "music/platform/locallibrary.h"
#include "music/platform/tagreader.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;

namespace {

// One generated tone per format, copied wherever a test needs a file.
QString toneTemplate(const QString& ext)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("tone." + ext);
    if (!QFileInfo::exists(path)) makeTone(path, 1.0);
    return path;
}

struct MusicLibrary : ::testing::Test {
    QTemporaryDir tmp;
    QString music = tmp.filePath("music");
    QString db = tmp.filePath("cache/library.sqlite");
    QString covers = tmp.filePath("cache/covers");

    void SetUp() override { QDir().mkpath(music); }

    QString put(const QString& rel, std::optional<Tags> tags = std::nullopt)
    {
        const QString path = music + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(toneTemplate(QFileInfo(rel).suffix()), path)) << rel.toStdString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (tags) {
            EXPECT_TRUE(writeTags(path, *tags)) << rel.toStdString();
        }
        return path;
    }
    void putBytes(const QString& rel, const QByteArray& bytes)
    {
        const QString path = music + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QString id(const QString& rel) { return LibraryIndex::idFor(rel); }
};

QStringList titles(const std::vector<LibrarySong>& songs)
{
    QStringList out;
    for (const auto& s : songs) out << s.title;
    return out;
}

}  // namespace

TEST_F(MusicLibrary, ScanReadsTagsCoversAndFileNames)
{
    put("Die Nachtfalter/Nachtfahrt.flac", Tags{"Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer", 1975, {},
                                               pngImage(1200, 900)});
    put("Kai Berg - Sommerlied.ogg");
    put("07 Lena Tal - Regen.wav");
    put("Ohne Strich.ogg");
    put("Album/Erstes Lied.flac", Tags{"Mia Sand", "Erstes Lied", "Album", 2001});
    putBytes("Album/cover.png", pngImage(300, 300));
    put("Sauber.ogg", Tags{"Mia Sand", "Sauber", "", 2010, "2"});
    put("Nachtfahrt.preview.ogg");

    LibraryIndex index(db, covers);
    const ScanStats stats = index.scan(music);
    EXPECT_EQ(stats.added, 6);
    EXPECT_EQ(stats.seen, 6);
    EXPECT_EQ(index.songCount(), 6);

    auto s = index.byId(id("Die Nachtfalter/Nachtfahrt.flac"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->artist, "Die Nachtfalter");
    EXPECT_EQ(s->title, "Nachtfahrt");
    EXPECT_EQ(s->album, "Eine Nacht am Meer");
    EXPECT_EQ(s->year, 1975);
    ASSERT_TRUE(s->duration);
    EXPECT_NEAR(*s->duration, 1.0, 0.05);
    EXPECT_FALSE(s->rating);
    ASSERT_FALSE(s->cover.isEmpty());
    const QImage cover(covers + "/" + s->cover + ".jpg");
    EXPECT_EQ(cover.width(), 800);
    EXPECT_EQ(cover.height(), 600);

    struct Expect {
        QString rel, artist, title;
    };
    for (const Expect& e : {Expect{"Kai Berg - Sommerlied.ogg", "Kai Berg", "Sommerlied"},
                            Expect{"07 Lena Tal - Regen.wav", "Lena Tal", "Regen"},
                            Expect{"Ohne Strich.ogg", "", "Ohne Strich"}}) {
        auto f = index.byId(id(e.rel));
        ASSERT_TRUE(f) << e.rel.toStdString();
        EXPECT_EQ(f->artist, e.artist);
        EXPECT_EQ(f->title, e.title);
        EXPECT_TRUE(f->cover.isEmpty());
    }
    auto inAlbum = index.byId(id("Album/Erstes Lied.flac"));
    ASSERT_TRUE(inAlbum);
    EXPECT_FALSE(inAlbum->cover.isEmpty());  // the folder's cover file
    EXPECT_EQ(QImage(covers + "/" + inAlbum->cover + ".jpg").width(), 300);
    EXPECT_EQ(index.byId(id("Sauber.ogg"))->rating, "clean");
    EXPECT_FALSE(index.byId(id("Nachtfahrt.preview.ogg")));
}

TEST_F(MusicLibrary, IdsAreStableAndNeverPaths)
{
    EXPECT_EQ(id("a/b.flac"), id("a/b.flac"));
    EXPECT_NE(id("a/b.flac"), id("a/c.flac"));
    EXPECT_TRUE(QRegularExpression("^L[0-9a-f]{16}$").match(id("../../etc/passwd")).hasMatch());
    // NFC and NFD spellings of one path are one song.
    EXPECT_EQ(id(QString::fromUtf8("Bj\xc3\xb6rk.ogg")), id(QString::fromUtf8("Bjo\xcc\x88rk.ogg")));
}

TEST_F(MusicLibrary, RescanReadsOnlyWhatChanged)
{
    put("a.ogg", Tags{"A", "Eins", "", 0});
    put("b.ogg", Tags{"B", "Zwei", "", 0});
    put("c.flac", Tags{"C", "Drei", "", 0, {}, pngImage(50, 50)});
    LibraryIndex index(db, covers);
    EXPECT_EQ(index.scan(music).read, 3);
    const QString coverFile = covers + "/" + index.byId(id("c.flac"))->cover + ".jpg";
    EXPECT_TRUE(QFileInfo::exists(coverFile));

    ScanStats again = index.scan(music);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(again.added + again.updated + again.removed, 0);

    put("b.ogg", Tags{"B", "Zwei neu", "", 0});
    QFile::remove(music + "/c.flac");
    put("d.wav", Tags{"D", "Vier", "", 0});
    const ScanStats changed = index.scan(music);
    EXPECT_EQ(changed.read, 2);
    EXPECT_EQ(changed.updated, 1);
    EXPECT_EQ(changed.added, 1);
    EXPECT_EQ(changed.removed, 1);
    EXPECT_EQ(index.byId(id("b.ogg"))->title, "Zwei neu");
    EXPECT_FALSE(index.byId(id("c.flac")));
    EXPECT_FALSE(QFileInfo::exists(coverFile));  // nobody's cover any more
    EXPECT_EQ(index.songCount(), 3);
    EXPECT_EQ(titles(index.search("zwei neu", 25)), QStringList{"Zwei neu"});

    // The index outlives the process: a new one on the same file reads nothing again.
    LibraryIndex reopened(db, covers);
    EXPECT_EQ(reopened.scan(music).read, 0);
    EXPECT_EQ(reopened.songCount(), 3);
}

TEST_F(MusicLibrary, BadFilesAreSkippedAndNeverStopTheScan)
{
    QByteArray noise(5000, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) % 251);
    putBytes("Rauschen.flac", noise);
    putBytes("Leer.ogg", {});
    putBytes("Text.mp3", "Das ist kein Lied.\n");
    QFile wav(toneTemplate("wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    putBytes("Nur Kopf.wav", wav.read(40));  // cut inside the header
    putBytes("notizen.txt", "nichts");
    put("Gut - Lied.ogg");
    QDir().mkpath(music + "/Leerer Ordner");
    // A link to a file outside the folder is not followed.
    const QString outside = tmp.filePath("draussen.ogg");
    QFile::copy(toneTemplate("ogg"), outside);
    QFile::link(outside, music + "/Verweis.ogg");

    LibraryIndex index(db, covers);
    const ScanStats stats = index.scan(music);
    EXPECT_EQ(stats.added, 1);
    EXPECT_EQ(stats.skipped, 4);
    EXPECT_EQ(index.songCount(), 1);
    EXPECT_EQ(index.byId(id("Gut - Lied.ogg"))->artist, "Gut");
    // Skipped files are remembered and not read again until they change.
    EXPECT_EQ(index.scan(music).read, 0);
    put("Rauschen.flac", Tags{"Jetzt", "Heil", "", 0});
    QFile::remove(music + "/Rauschen.flac");
    put("Rauschen.flac", Tags{"Jetzt", "Heil", "", 0});
    const ScanStats healed = index.scan(music);
    EXPECT_EQ(healed.added, 1);
    EXPECT_EQ(index.byId(id("Rauschen.flac"))->title, "Heil");
}

TEST_F(MusicLibrary, FileNamesInEitherUnicodeFormPlay)
{
    // Names copied from another system are often decomposed ("o" + combining diaeresis).
    const QString decomposed = QString::fromUtf8("Bjo\xcc\x88rk - Ja\xcc\x88ger.ogg");
    const QString composed = QString::fromUtf8("Bj\xc3\xb6rk - J\xc3\xa4ger.ogg");
    put("NFD/" + decomposed);
    // The same name twice, once in each form: one song, and the scan goes on.
    put("Beide/" + decomposed);
    put("Beide/" + composed);
    put("Gut - Lied.ogg");

    LocalLibrary library(music, db, covers);
    const auto scanned = start(library.scan());
    ASSERT_TRUE(waitUntil([&] { return scanned->done; }, 20000));
    ASSERT_FALSE(scanned->error) << scanned->description().toStdString();
    EXPECT_EQ(scanned->value->added, 3);

    for (const QString& rel : {"NFD/" + composed, "Beide/" + composed}) {
        SCOPED_TRACE(rel.toStdString());
        const auto found = start(library.song(id(rel)));
        ASSERT_TRUE(waitUntil([&] { return found->done; }, 20000));
        ASSERT_FALSE(found->error) << found->description().toStdString();
        ASSERT_TRUE(found->value && found->value->has_value());
        const CatalogSong& s = **found->value;
        EXPECT_EQ(s.title, composed.mid(composed.indexOf(" - ") + 3).chopped(4));
        EXPECT_TRUE(s.playParameters);
        EXPECT_TRUE(QFileInfo::exists(s.file.toLocalFile())) << s.file.toLocalFile().toStdString();
    }
    // Unchanged files are not read again.
    const auto again = start(library.scan());
    ASSERT_TRUE(waitUntil([&] { return again->done; }, 20000));
    ASSERT_FALSE(again->error);
    EXPECT_EQ(again->value->read, 0);
    EXPECT_EQ(again->value->added + again->value->removed + again->value->updated, 0);
}

TEST_F(MusicLibrary, MissingOrEmptyFolderHoldsNoSongs)
{
    put("a.ogg", Tags{"A", "Eins", "", 0});
    LibraryIndex index(db, covers);
    index.scan(music);
    EXPECT_EQ(index.songCount(), 1);
    // The folder goes away: its songs leave the index.
    QDir(music).removeRecursively();
    EXPECT_EQ(index.scan(music).seen, 0);
    EXPECT_EQ(index.songCount(), 0);
    EXPECT_TRUE(index.search("Eins", 25).empty());
    QDir().mkpath(music);
    index.scan(music);
    EXPECT_EQ(index.songCount(), 0);
}

TEST_F(MusicLibrary, DamagedIndexFileIsBuiltAgain)
{
    put("a.ogg", Tags{"A", "Eins", "", 0});
    QDir().mkpath(QFileInfo(db).absolutePath());
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    LibraryIndex index(db, covers);
    EXPECT_EQ(index.scan(music).added, 1);
    EXPECT_EQ(titles(index.search("eins", 25)), QStringList{"Eins"});
}

TEST_F(MusicLibrary, SearchRanksDeterministically)
{
    LibraryIndex index(db, covers);
    index.begin();
    auto add = [&](const QString& path, const QString& artist, const QString& title, const QString& album = {}) {
        LibrarySong s;
        s.id = LibraryIndex::idFor(path);
        s.path = path;
        s.artist = artist;
        s.title = title;
        s.album = album;
        index.put(s);
    };
    add("z/1.flac", "Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer");
    add("a/2.flac", "Die Nachtfalter", "Nachtfahrt (Live)");
    add("b/3.flac", "Die Ärzte", "Schrei nach Liebe");
    add("c/4.flac", "Renée & Co.", "Part of the Game");
    add("d/5.flac", "Other", "Die Nacht");
    for (int i = 0; i < 40; ++i) add(QString("f/%1.flac").arg(i, 2, 10, QChar('0')), "Füller", "Lied");
    index.commit();

    // The three shapes of the deck's terms all find the song first.
    // (Which of the two versions comes first is for the deck's scoring to judge.)
    for (const QString term : {"Die Nachtfalter Nachtfahrt", "Nachtfahrt Die Nachtfalter", "Nachtfahrt"}) {
        const auto r = index.search(term, 25);
        ASSERT_GE(r.size(), 2u) << term.toStdString();
        QStringList top{r[0].path, r[1].path};
        top.sort();
        EXPECT_EQ(top, (QStringList{"a/2.flac", "z/1.flac"})) << term.toStdString();
    }
    // Songs with every word come alone; without such songs, any word counts.
    EXPECT_EQ(index.search("Die Nachtfalter Nachtfahrt", 25).size(), 2u);
    EXPECT_EQ(index.search("Nachtfalter Sommerregen", 25).size(), 2u);
    EXPECT_EQ(index.search("Die Nacht", 25).at(0).path, "d/5.flac");
    // Normalised: case, accents, "&" and "part".
    EXPECT_EQ(index.search("RENEE and co pt of the game", 25).at(0).path, "c/4.flac");
    EXPECT_EQ(index.search("die arzte", 25).at(0).path, "b/3.flac");
    // At most 25; equal ranks in path order; the same answer every time.
    const auto many = index.search("Lied", 100);
    ASSERT_EQ(many.size(), 40u);
    EXPECT_EQ(many[0].path, "f/00.flac");
    EXPECT_EQ(many[39].path, "f/39.flac");
    EXPECT_EQ(index.search("Füller Lied", 25).size(), 25u);
    EXPECT_EQ(index.search("Lied", 25), index.search("Lied", 25));
    // Nothing for an empty term.
    for (const QString term : {"", "   ", "...", "&&&", "()"}) EXPECT_TRUE(index.search(term, 25).empty()) << term.toStdString();
}

TEST_F(MusicLibrary, SearchTermsNeverChangeTheQuery)
{
    LibraryIndex index(db, covers);
    index.begin();
    for (const auto& [path, artist, title] :
         {std::tuple<QString, QString, QString>{"1.ogg", "Kai Berg", "Sommerlied"},
          {"2.ogg", "Mia Sand", "Regen"},
          {"3.ogg", "Lena Tal", "Not And Or"}}) {
        LibrarySong s;
        s.id = LibraryIndex::idFor(path);
        s.path = path;
        s.artist = artist;
        s.title = title;
        index.put(s);
    }
    index.commit();

    struct Case {
        QString term;
        QStringList expect;  // titles in order
    };
    const Case cases[] = {
        {"'; DROP TABLE songs; --", {}},
        // FTS keywords are plain words: "or" finds the title with the word "Or".
        {"\" OR 1=1 --", {"Not And Or"}},
        {"Sommerlied\" OR \"Regen", {"Sommerlied", "Regen", "Not And Or"}},
        {"\"\"\"", {}},
        {"*", {}},
        {"Sommer*", {}},
        {"Sommerlied*", {"Sommerlied"}},
        {"NEAR(Kai Berg, 2)", {"Sommerlied"}},
        {"artist:Kai", {"Sommerlied"}},
        {"{artist title}: Regen", {"Regen"}},
        {"^Regen", {"Regen"}},
        {"Regen AND Sommerlied", {"Regen", "Sommerlied", "Not And Or"}},
        {"NOT", {"Not And Or"}},
        {"- Regen", {"Regen"}},
        {"Regen) OR (1", {"Regen", "Not And Or"}},
        {QString("Regen") + QChar(0) + "x", {"Regen"}},
        {"\\x27 UNION SELECT * FROM songs", {}},
        {QString("a ").repeated(40) + "Regen", {}},  // words past the first 32 are not asked for
        {QString(5000, 'a') + " Regen", {"Regen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.left(60).toStdString());
        std::vector<LibrarySong> r;
        EXPECT_NO_THROW(r = index.search(c.term, 25));
        QStringList got = titles(r);
        QStringList want = c.expect;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(index.songCount(), 3);
    // Every word goes in as a quoted string.
    EXPECT_EQ(LibraryIndex::matchQuery("a\" OR \"b*", false), "\"a\" OR \"or\" OR \"b\"");
    EXPECT_EQ(LibraryIndex::matchQuery("a\" NOT b", true), "\"a\" AND \"not\" AND \"b\"");
    EXPECT_EQ(LibraryIndex::matchQuery("", true), "");
}

// ---- the asynchronous library on its worker ----

TEST_F(MusicLibrary, LookupWaitsForTheFirstScanAndReportsPreviewsAndMissingFiles)
{
    put("Kai Berg - Sommerlied.ogg");
    put("Kai Berg - Sommerlied.preview.wav");
    put("Mia Sand - Regen.flac", Tags{"Mia Sand", "Regen", "Wetter", 1999, {}, pngImage(40, 40)});
    LocalLibrary lib(music, db, covers);
    auto found = QCoro::waitFor(lib.search("Kai Berg Sommerlied", 25));
    ASSERT_EQ(found.size(), 1u);
    const CatalogSong& s = found[0];
    EXPECT_TRUE(s.playParameters);
    EXPECT_EQ(s.file, QUrl::fromLocalFile(QFileInfo(music + "/Kai Berg - Sommerlied.ogg").canonicalFilePath()));
    ASSERT_TRUE(s.previewAssets);
    ASSERT_EQ(s.previewAssets->size(), 1u);
    EXPECT_TRUE(s.previewAssets->at(0).url->toLocalFile().endsWith("Kai Berg - Sommerlied.preview.wav"));
    EXPECT_FALSE(s.albumTitle);
    EXPECT_FALSE(s.releaseDate);

    auto regen = QCoro::waitFor(lib.song(LibraryIndex::idFor("Mia Sand - Regen.flac")));
    ASSERT_TRUE(regen);
    EXPECT_EQ(regen->albumTitle, "Wetter");
    EXPECT_EQ(regen->releaseDate->year(), 1999);
    ASSERT_TRUE(regen->artwork);
    EXPECT_TRUE(QFileInfo::exists(regen->artwork->toLocalFile()));
    EXPECT_FALSE(regen->previewAssets);

    // The file goes away after the scan: the song is no longer playable.
    QFile::remove(music + "/Mia Sand - Regen.flac");
    auto gone = QCoro::waitFor(lib.song(LibraryIndex::idFor("Mia Sand - Regen.flac")));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->playParameters);
    EXPECT_FALSE(QCoro::waitFor(lib.song("L0000000000000000")));
    EXPECT_FALSE(QCoro::waitFor(lib.song("../../etc/passwd")));
}

TEST_F(MusicLibrary, AccessNeedsAFolderWithSongs)
{
    struct Case {
        const char* name;
        std::function<void(MusicLibrary&)> setup;
        MusicService::AccessKind expect;
    };
    const Case cases[] = {
        {"missing folder", [](MusicLibrary& l) { QDir(l.music).removeRecursively(); }, MusicService::noSubscription},
        {"empty folder", [](MusicLibrary&) {}, MusicService::noSubscription},
        {"only bad files", [](MusicLibrary& l) { l.putBytes("x.flac", "kaputt"); }, MusicService::noSubscription},
        {"one song", [](MusicLibrary& l) { l.put("a.ogg"); }, MusicService::ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(music).removeRecursively();
        QDir().mkpath(music);
        QFile::remove(db);
        c.setup(*this);
        LocalLibrary lib(music, db, covers);
        LocalAccess access(lib);
        ScriptDeck deck;
        MusicService svc(deck, false, &access);
        QCoro::waitFor(svc.refreshAccess(true));
        EXPECT_EQ(svc.accessState(), c.expect);
    }
}

TEST_F(MusicLibrary, UnusableIndexLocationFailsTheAccessCheck)
{
    put("a.ogg");
    // The index's folder is a file: no database can be made there.
    QDir().mkpath(tmp.filePath("cache"));
    QFile blocker(tmp.filePath("cache/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalLibrary lib(music, tmp.filePath("cache/blocked/library.sqlite"), covers);
    LocalAccess access(lib);
    ScriptDeck deck;
    MusicService svc(deck, false, &access);
    QCoro::waitFor(svc.refreshAccess(false));
    EXPECT_EQ(svc.access(),
              (MusicService::Access{MusicService::failed, "Die Musikbibliothek lässt sich nicht lesen."}));
}
