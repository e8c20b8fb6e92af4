#include <gtest/gtest.h>

#include "engine/logic/match.h"
#include "music/appledeck.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;

namespace {

Track quizSong(std::optional<QString> linkId = std::nullopt)
{
    Track t = track("Die Nachtfalter", "Nachtfahrt", 1975);
    t.al = "Eine Nacht am Meer";
    if (linkId) t.am = "https://music.example/de/album/eine-nacht/99?i=" + *linkId;
    return t;
}

const QString kKey = "Die Nachtfalter|Nachtfahrt";
const QString kTerm1 = "Die Nachtfalter Nachtfahrt";
const QString kTerm2 = "Nachtfahrt Die Nachtfalter";
const QString kTerm3 = "Nachtfahrt";

// Catalogue results with known scores against quizSong().
CatalogSong scored(const QString& id, int score, std::optional<QString> rating = std::nullopt)
{
    switch (score) {
    case 3: return song(id, "Die Nachtfalter", "Nachtfahrt (Live)", QString("Greatest Hits"), std::nullopt, rating);
    case 4: return song(id, "Die Nachtfalter", "Nachtfahrt (Live)", QString("Sommer"), std::nullopt, rating);
    case 5: return song(id, "Die Nachtfalter", "Nachtfahrt (Live)", QString("Live Album"), 1975, rating);
    case 12: return song(id, "Die Nachtfalter", "Nachtfahrt", std::nullopt, std::nullopt, rating);
    default: return song(id, "Jemand Anderes", "Etwas", std::nullopt, std::nullopt, rating);  // -1
    }
}

struct Fixture {
    VirtualTime vt;
    FakeCatalog catalog;
    FakeMusicPlayer player;
    ClipFactory clips;
    AppleDeck deck{catalog, player, clips.maker()};
    int onFound = 0;
    Fixture()
    {
        deck.setOnFound([this] { ++onFound; });
    }
    std::shared_ptr<Outcome<std::optional<CatalogSong>>> find(const Track& t)
    {
        auto out = start(deck.find(t));
        vt.advance(Ms(5000));  // room for the search retries
        return out;
    }
};

}  // namespace

TEST(AppleDeckFind, FixtureScores)
{
    const Track t = quizSong();
    for (int s : {3, 4, 5, 12, -1}) {
        const CatalogSong c = scored("x", s);
        std::optional<int> year;
        if (c.releaseDate) year = c.releaseDate->year();
        EXPECT_EQ(Match::score(t, c.artistName, c.title, c.albumTitle.value_or(""), year), s) << s;
    }
}

TEST(AppleDeckFind, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        std::optional<QString> linkId;
        std::optional<QString> expectId;  // nothing when absent and no error
        QString expectError;
        std::vector<QString> idRequests;
        std::vector<QString> searches;
        std::map<QString, QString> found;
        int onFound;
    };
    const std::vector<QString> allTerms = {kTerm1, kTerm2, kTerm3};
    const Case cases[] = {
        {"the same id shipped, linked and found is asked once",
         [](Fixture& f) {
             f.deck.setIds({{kKey, "111"}});
             f.deck.adopt({{kKey, "111"}});
             f.catalog.songs["111"] = scored("111", 12);
         },
         QString("111"), QString("111"), {}, {"111"}, {}, {{kKey, "111"}}, 0},
        {"a gone shipped id falls through to link, found id and search without an error",
         [](Fixture& f) {
             f.deck.setIds({{kKey, "111"}});
             f.deck.adopt({{kKey, "333"}});
             f.catalog.songs["222"] = scored("222", 12);
             f.catalog.songs["222"].playParameters = false;
             f.catalog.idErrors["333"] = "weg";
             f.catalog.terms[kTerm1] = {{{scored("444", 12)}, {}}};
         },
         QString("222"), QString("444"), {}, {"111", "222", "333"}, {kTerm1}, {{kKey, "444"}}, 1},
        {"failing id requests, search finds the shipped id: cached only",
         [](Fixture& f) {
             f.deck.setIds({{kKey, "111"}});
             f.catalog.idErrors["111"] = "Netz weg";
             f.catalog.terms[kTerm1] = {{{scored("111", 12)}, {}}};
         },
         {}, QString("111"), {}, {"111"}, {kTerm1}, {}, 0},
        {"top score 3 is refused", [](Fixture& f) {
             for (const QString& t : {kTerm1, kTerm2, kTerm3}) f.catalog.terms[t] = {{{scored("3", 3)}, {}}};
         },
         {}, {}, {}, {}, allTerms, {}, 0},
        {"score 4 is taken", [](Fixture& f) { f.catalog.terms[kTerm1] = {{{scored("3", 3), scored("4", 4)}, {}}}; },
         {}, QString("4"), {}, {}, {kTerm1}, {{kKey, "4"}}, 1},
        {"a clean 5 drops to 3 and is refused",
         [](Fixture& f) {
             for (const QString& t : {kTerm1, kTerm2, kTerm3})
                 f.catalog.terms[t] = {{{scored("c", 5, QString("clean"))}, {}}};
         },
         {}, {}, {}, {}, allTerms, {}, 0},
        {"an explicit 5 is taken",
         [](Fixture& f) { f.catalog.terms[kTerm1] = {{{scored("e", 5, QString("explicit"))}, {}}}; }, {},
         QString("e"), {}, {}, {kTerm1}, {{kKey, "e"}}, 1},
        {"a 5 without rating is taken", [](Fixture& f) { f.catalog.terms[kTerm1] = {{{scored("n", 5)}, {}}}; }, {},
         QString("n"), {}, {}, {kTerm1}, {{kKey, "n"}}, 1},
        {"the first of equal scores wins",
         [](Fixture& f) { f.catalog.terms[kTerm1] = {{{scored("x", -1), scored("a", 12), scored("b", 12)}, {}}}; },
         {}, QString("a"), {}, {}, {kTerm1}, {{kKey, "a"}}, 1},
        {"an unplayable best result is skipped",
         [](Fixture& f) {
             CatalogSong locked = scored("locked", 12);
             locked.playParameters = false;
             f.catalog.terms[kTerm1] = {{{locked, scored("open", 4)}, {}}};
         },
         {}, QString("open"), {}, {}, {kTerm1}, {{kKey, "open"}}, 1},
        {"term 1 fails three times, terms 2 and 3 find nothing: term 1's error",
         [](Fixture& f) { f.catalog.terms[kTerm1] = {{{}, QString("Server 1")}}; }, {}, {}, "Server 1", {},
         {kTerm1, kTerm1, kTerm1, kTerm2, kTerm3}, {}, 0},
        {"term 1 fails twice then answers",
         [](Fixture& f) {
             f.catalog.terms[kTerm1] = {{{}, QString("a")}, {{}, QString("b")}, {{scored("r", 12)}, {}}};
         },
         {}, QString("r"), {}, {}, {kTerm1, kTerm1, kTerm1}, {{kKey, "r"}}, 1},
        {"term 1 fails, term 2 finds: the error is forgotten",
         [](Fixture& f) {
             f.catalog.terms[kTerm1] = {{{}, QString("Server 1")}};
             f.catalog.terms[kTerm2] = {{{scored("t2", 12)}, {}}};
         },
         {}, QString("t2"), {}, {}, {kTerm1, kTerm1, kTerm1, kTerm2}, {{kKey, "t2"}}, 1},
        {"the latest failed term's error counts",
         [](Fixture& f) {
             f.catalog.terms[kTerm1] = {{{}, QString("eins")}};
             f.catalog.terms[kTerm2] = {{{}, QString("zwei")}};
         },
         {}, {}, "zwei", {}, {kTerm1, kTerm1, kTerm1, kTerm2, kTerm2, kTerm2, kTerm3}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(f);
        auto out = f.find(quizSong(c.linkId));
        ASSERT_TRUE(out->done);
        if (!c.expectError.isEmpty()) {
            EXPECT_EQ(out->description(), c.expectError);
        } else {
            ASSERT_FALSE(out->error) << out->description().toStdString();
            ASSERT_TRUE(out->value.has_value());
            EXPECT_EQ(out->value->has_value(), c.expectId.has_value());
            if (c.expectId && out->value->has_value()) {
                EXPECT_EQ((*out->value)->id, *c.expectId);
            }
        }
        EXPECT_EQ(f.catalog.idRequests, c.idRequests);
        EXPECT_EQ(f.catalog.searches, c.searches);
        EXPECT_EQ(f.deck.found(), c.found);
        EXPECT_EQ(f.onFound, c.onFound);
    }
}

TEST(AppleDeckFind, RetriesWaitOnTheClock)
{
    Fixture f;
    f.catalog.terms[kTerm1] = {{{}, QString("weg")}, {{}, QString("weg")}, {{scored("r", 12)}, {}}};
    auto out = start(f.deck.find(quizSong()));
    f.vt.advance(Ms(0));
    EXPECT_EQ(f.catalog.searches.size(), 1u);
    f.vt.advance(Ms(599));
    EXPECT_EQ(f.catalog.searches.size(), 1u);
    f.vt.advance(Ms(1));
    EXPECT_EQ(f.catalog.searches.size(), 2u);
    f.vt.advance(Ms(1499));
    EXPECT_EQ(f.catalog.searches.size(), 2u);
    EXPECT_FALSE(out->done);
    f.vt.advance(Ms(1));
    ASSERT_TRUE(out->done);
    EXPECT_EQ((*out->value)->id, "r");
}

TEST(AppleDeckFind, SecondFindUsesTheCacheAndFoundIdsSurviveARestart)
{
    std::map<QString, QString> saved;
    {
        Fixture f;
        f.catalog.terms[kTerm1] = {{{scored("L1", 12)}, {}}};
        f.find(quizSong());
        EXPECT_EQ(f.onFound, 1);
        auto again = f.find(quizSong());
        EXPECT_EQ((*again->value)->id, "L1");
        EXPECT_EQ(f.catalog.searches.size(), 1u);
        EXPECT_TRUE(f.catalog.idRequests.empty());
        EXPECT_EQ(f.onFound, 1);
        saved = f.deck.found();
    }
    // The next run adopts the saved ids and finds the song by id at once.
    Fixture f;
    f.deck.adopt(saved);
    f.catalog.songs["L1"] = scored("L1", 12);
    auto out = f.find(quizSong());
    EXPECT_EQ((*out->value)->id, "L1");
    EXPECT_EQ(f.catalog.idRequests, std::vector<QString>{"L1"});
    EXPECT_TRUE(f.catalog.searches.empty());
    EXPECT_EQ(f.deck.found(), saved);
    EXPECT_EQ(f.onFound, 0);
}

// ---- loading and the preview ----

namespace {
CatalogSong withPreview(CatalogSong s, std::vector<PreviewAsset> assets)
{
    s.previewAssets = std::move(assets);
    return s;
}
}  // namespace

TEST(AppleDeckLoad, PrepareOutcomes)
{
    const QUrl art("file:///covers/a.jpg");
    const QUrl clip1("file:///music/a.preview.ogg");
    struct Case {
        const char* name;
        CatalogSong song;
        bool prepareFails;
        std::optional<DeckInfo> expect;
        QString expectError;
        std::optional<QUrl> clip;
    };
    CatalogSong plain = scored("s", 12);
    plain.artwork = art;
    CatalogSong bare = scored("s", 12);
    bare.duration.reset();
    const Case cases[] = {
        {"prepared", plain, false, DeckInfo{200, art, std::nullopt}, {}, {}},
        {"no duration and no artwork", bare, false, DeckInfo{0, std::nullopt, std::nullopt}, {}, {}},
        {"prepare fails, first clip with an address stands in",
         withPreview(plain, {PreviewAsset{std::nullopt}, PreviewAsset{clip1}, PreviewAsset{QUrl("file:///x.ogg")}}),
         true, DeckInfo{30, art, QString("Die Musikdatei ist kaputt.")}, {}, clip1},
        {"prepare fails without a usable clip", withPreview(plain, {PreviewAsset{std::nullopt}}), true, std::nullopt,
         "Die Musikdatei ist kaputt.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.catalog.songs["s"] = c.song;
        f.deck.setIds({{kKey, "s"}});
        auto out = start(f.deck.load(quizSong()));
        f.vt.advance(Ms(0));
        ASSERT_EQ(f.player.prepares.size(), 1u);
        EXPECT_EQ(f.player.queued, std::vector<QString>{"s"});
        EXPECT_TRUE(f.player.repeatNone);
        if (c.prepareFails)
            f.player.prepares[0].once->done(std::make_exception_ptr(MusicError("Die Musikdatei ist kaputt.")));
        else
            f.player.prepares[0].once->done(std::monostate{});
        ASSERT_TRUE(out->done);
        if (c.expect) {
            ASSERT_FALSE(out->error) << out->description().toStdString();
            EXPECT_EQ(**out->value, *c.expect);
        } else {
            EXPECT_EQ(out->description(), c.expectError);
        }
        EXPECT_EQ(f.deck.inPreview(), c.clip.has_value());
        if (c.clip) {
            ASSERT_EQ(f.clips.made.size(), 1u);
            FakeClipPlayer* p = f.clips.made[0];
            EXPECT_EQ(p->url, *c.clip);
            EXPECT_FALSE(f.deck.isPlaying());  // a preview starts only with play
            auto play = start(f.deck.play());
            EXPECT_TRUE(play->done && !play->error);
            EXPECT_TRUE(f.deck.isPlaying());
            EXPECT_EQ(f.player.starts.size(), 0u);  // the full-song player stays silent
            p->position = 29.5;
            EXPECT_DOUBLE_EQ(f.deck.time(), 29.5);
            p->reachEnd();  // loops: back to 0 and still sounding
            EXPECT_EQ(p->seeks, std::vector<double>{0});
            EXPECT_TRUE(f.deck.isPlaying());
            p->position = std::nan("");
            EXPECT_EQ(f.deck.time(), 0);
            f.deck.setTime(12.25);
            EXPECT_DOUBLE_EQ(p->position, 12.25);
            f.deck.pause();
            EXPECT_FALSE(f.deck.isPlaying());
        }
    }
}

TEST(AppleDeckLoad, NotFoundAndLookupErrorsPassThrough)
{
    Fixture f;
    auto none = start(f.deck.load(quizSong()));
    f.vt.advance(Ms(5000));
    ASSERT_TRUE(none->done);
    EXPECT_FALSE(none->error);
    EXPECT_FALSE(none->value->has_value());
    EXPECT_TRUE(f.player.queued.empty());

    f.catalog.terms[kTerm3] = {{{}, QString("Suche kaputt")}};
    auto failed = start(f.deck.load(quizSong()));
    f.vt.advance(Ms(5000));
    EXPECT_EQ(failed->description(), "Suche kaputt");
}

TEST(AppleDeckLoad, NewerLoadOrStopMakesAnOlderLoadStale)
{
    Fixture f;
    f.catalog.songs["101"] = withPreview(scored("101", 12), {PreviewAsset{QUrl("file:///a.preview.ogg")}});
    f.catalog.songs["b"] = scored("b", 12);
    Track ta = quizSong(QString("101"));  // the link id
    Track tb = track("Kai Berg", "Lied", 2001);
    f.deck.setIds({{tb.key(), "b"}});

    // Two loads in quick succession: the first ends cancelled and never touches the queue again.
    auto first = start(f.deck.load(ta));
    f.vt.advance(Ms(0));
    ASSERT_EQ(f.player.prepares.size(), 1u);
    auto second = start(f.deck.load(tb));
    f.vt.advance(Ms(0));
    ASSERT_EQ(f.player.prepares.size(), 2u);
    f.player.prepares[0].once->done(std::make_exception_ptr(MusicError("kaputt")));
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(first->cancelled());
    EXPECT_TRUE(f.clips.made.empty());  // a stale load starts no preview
    f.player.prepares[1].once->done(std::monostate{});
    ASSERT_TRUE(second->done);
    EXPECT_EQ(f.player.queued, (std::vector<QString>{"101", "b"}));

    // stop while preparing: cancelled, no preview even though preparing fails.
    auto third = start(f.deck.load(ta));
    f.vt.advance(Ms(0));
    f.deck.stop();
    EXPECT_EQ(f.player.stopsCount, 1);
    f.player.prepares[2].once->done(std::make_exception_ptr(MusicError("kaputt")));
    EXPECT_TRUE(third->cancelled());
    EXPECT_FALSE(f.deck.inPreview());
}

TEST(AppleDeckLoad, NewLoadDropsARunningPreviewFirst)
{
    Fixture f;
    f.catalog.songs["101"] = withPreview(scored("101", 12), {PreviewAsset{QUrl("file:///a.preview.ogg")}});
    const Track ta = quizSong(QString("101"));
    auto first = start(f.deck.load(ta));
    f.vt.advance(Ms(0));
    f.player.prepares[0].once->done(std::make_exception_ptr(MusicError("kaputt")));
    ASSERT_TRUE(f.deck.inPreview());
    start(f.deck.play());
    FakeClipPlayer* clip = f.clips.made[0];
    EXPECT_TRUE(clip->rate);
    QPointer<ClipPlayer> alive(clip);
    start(f.deck.load(ta));  // from the cache: no lookup needed
    EXPECT_FALSE(f.deck.inPreview());
    EXPECT_TRUE(alive.isNull());  // paused and dropped
    EXPECT_GE(f.player.pauses, 2);
}

TEST(AppleDeckLoad, PlaybackGoesToTheMusicPlayerWithoutAPreview)
{
    Fixture f;
    f.player.position = 7;
    f.player.playing = true;
    EXPECT_EQ(f.deck.time(), 7);
    EXPECT_TRUE(f.deck.isPlaying());
    f.deck.pause();
    EXPECT_EQ(f.player.pauses, 1);
    EXPECT_FALSE(f.deck.isPlaying());
    f.deck.setTime(3);
    EXPECT_EQ(f.player.position, 3);
    auto play = start(f.deck.play());
    ASSERT_EQ(f.player.starts.size(), 1u);
    f.player.starts[0].once->done(std::make_exception_ptr(MusicError("kein Ton")));
    EXPECT_EQ(play->description(), "kein Ton");
}

TEST(AppleDeckLoad, PreloadFillsTheCacheAndNeverTouchesThePlayer)
{
    Fixture f;
    f.catalog.terms[kTerm1] = {{{scored("p", 12)}, {}}};
    f.deck.preload(quizSong());
    f.vt.advance(Ms(0));
    EXPECT_EQ(f.deck.found().at(kKey), "p");
    EXPECT_TRUE(f.player.queued.empty());
    EXPECT_EQ(f.player.pauses, 0);
    // A failing preload is quiet.
    f.catalog.terms["Y"] = {{{}, QString("weg")}};
    f.deck.preload(track("X", "Y"));
    f.vt.advance(Ms(5000));
    auto load = start(f.deck.load(quizSong()));
    f.vt.advance(Ms(0));
    // 1 for the first preload, 5 for the failing one ("X Y", "Y X", three times "Y"), none
    // for the load, which finds the preloaded song in the cache.
    EXPECT_EQ(f.catalog.searches.size(), 6u);
    EXPECT_EQ(f.player.queued, std::vector<QString>{"p"});
}
