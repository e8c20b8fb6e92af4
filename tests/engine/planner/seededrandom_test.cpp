// The seeded generator must agree bit for bit with the published FNV-1a and mulberry32, or a game
// code would plan a different game than the one it stands for.
#include <set>

#include <gtest/gtest.h>

#include "fixtures.h"

#include "engine/logic/seededrandom.h"
#include "engine/logic/unseededrandom.h"

namespace tw {
namespace {

struct Golden {
    QString code;
    std::uint32_t seed;
    std::vector<double> first;  // the first values of next()
};

TEST(SeededRandom, MatchesGoldenVectors)
{
    const Golden cases[] = {
        {QStringLiteral("2123456"), 0x77DC463Au, {0.5732304933480918, 0.7125895128119737, 0.006567942211404443}},
        {QStringLiteral("1000000"), 0x44C1039Cu, {0.8173197016585618, 0.5926863814238459, 0.4733470040373504}},
        // Two UTF-16 units above one byte each: hashed as whole units, not as UTF-8 bytes.
        {QString::fromUtf8("ü€"), 0xA44D0435u, {0.0845357496291399, 0.34932313254103065, 0.495305803604424}},
        {QStringLiteral("2123456-party"), 0x98482827u, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        SeededRandom g(c.code);
        EXPECT_EQ(g.a, c.seed);
        for (double v : c.first) EXPECT_DOUBLE_EQ(g.next(), v);
    }
    SeededRandom party(QStringLiteral("2123456-party"));
    EXPECT_NEAR(party.next(), 0.6331452369, 1e-10);
}

TEST(SeededRandom, EmptyCodeIsTheOffsetBasis)
{
    EXPECT_EQ(SeededRandom::seed(QString()), 0x811C9DC5u);
}

TEST(SeededRandom, DigitCodesHashLikeTheirBytes)
{
    for (const char* code : {"1000000", "2999999", "3123456"}) {
        std::uint32_t h = 0x811C9DC5u;
        for (const char* c = code; *c; ++c) {
            h ^= static_cast<unsigned char>(*c);
            h *= 0x01000193u;
        }
        EXPECT_EQ(SeededRandom::seed(QString::fromLatin1(code)), h) << code;
    }
}

TEST(SeededRandom, ShuffleMatchesGoldenOrders)
{
    SeededRandom g(QStringLiteral("2123456"));
    EXPECT_EQ(g.shuffle(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), (std::vector<int>{1, 4, 8, 7, 9, 2, 3, 0, 6, 5}));
    SeededRandom h(QStringLiteral("1000000"));
    EXPECT_EQ(h.shuffle(std::vector<char>{'a', 'b', 'c', 'd', 'e'}), (std::vector<char>{'d', 'a', 'b', 'c', 'e'}));
}

TEST(SeededRandom, ShuffleDrawsOncePerElementAfterTheFirst)
{
    for (std::size_t n : {0u, 1u, 2u, 7u}) {
        SeededRandom shuffled(QStringLiteral("2123456"));
        SeededRandom counted(QStringLiteral("2123456"));
        const auto out = shuffled.shuffle(std::vector<std::size_t>(n, 0));
        EXPECT_EQ(out.size(), n);
        for (std::size_t k = 1; k < n; ++k) counted.next();
        EXPECT_EQ(shuffled.a, counted.a) << n << " elements";
    }
}

TEST(SeededRandom, NextStaysBelowOne)
{
    // The largest output 0xFFFFFFFF must still map below 1, or a shuffle could index one past the end.
    SeededRandom g(0u);
    for (int n = 0; n < 100000; ++n) {
        const double v = g.next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

TEST(UnseededRandom, DrawBelowRejectsTheUnevenTop)
{
    // 0xFFFFFFFF lies in the incomplete last block for n = 900000 and must be drawn again.
    test::Replay r{{0xFFFFFFFFu, 7u}};
    EXPECT_EQ(drawBelow(r.source(), 900000), 7u);
    EXPECT_EQ(*r.draws, 2u);

    test::Replay exact{{899999u}};
    EXPECT_EQ(drawBelow(exact.source(), 900000), 899999u);
    EXPECT_EQ(*exact.draws, 1u);
}

TEST(UnseededRandom, ShuffleWithReachesEveryOrder)
{
    auto source = test::seededSource(7);
    std::set<std::vector<int>> seen;
    for (int n = 0; n < 600; ++n) {
        std::vector<int> v{0, 1, 2};
        shuffleWith(source, v);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

}  // namespace
}  // namespace tw
