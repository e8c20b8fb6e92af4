#include <gtest/gtest.h>

#include "music/timeout.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;

namespace {

QCoro::Task<int> valueAfter(double seconds, int value)
{
    co_await sleepFor(seconds);
    co_return value;
}

QCoro::Task<int> failAfter(double seconds, QString text)
{
    co_await sleepFor(seconds);
    throw MusicError(text);
}

}  // namespace

TEST(WithTimeout, FirstResultWinsAndTheLoserIsDropped)
{
    struct Case {
        const char* name;
        double operationTakes;
        bool operationFails;
        double limit;
        bool expectValue;
        QString expectError;  // description when it fails
        int expectDoneAtMs;
    };
    const Case cases[] = {
        {"value before the limit", 1.0, false, 2.0, true, {}, 1000},
        {"error before the limit passes through", 1.0, true, 2.0, false, "kaputt", 1000},
        {"slower than the limit", 3.0, false, 2.0, false, "Apple Music antwortet nicht.", 2000},
        {"failing later than the limit", 3.0, true, 2.0, false, "Apple Music antwortet nicht.", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTime vt;
        int operationEnded = 0;
        auto op = [&]() -> QCoro::Task<int> {
            auto inner = [](double s, bool fails, int* ended) -> QCoro::Task<int> {
                co_await sleepFor(s);
                ++*ended;
                if (fails) throw MusicError("kaputt");
                co_return 7;
            };
            return inner(c.operationTakes, c.operationFails, &operationEnded);
        };
        auto out = start(withTimeout(c.limit, op));
        vt.advance(Ms(c.expectDoneAtMs - 1));
        EXPECT_FALSE(out->done);
        vt.advance(Ms(1));
        ASSERT_TRUE(out->done);
        if (c.expectValue) {
            ASSERT_TRUE(out->value.has_value());
            EXPECT_EQ(*out->value, 7);
        } else {
            EXPECT_EQ(out->description(), c.expectError);
        }
        // The loser runs to its own end; its result changes nothing.
        vt.advance(Ms(5000));
        EXPECT_EQ(operationEnded, 1);
        EXPECT_TRUE(out->done);
    }
}

TEST(WithTimeout, ImmediateOperationNeedsNoSuspension)
{
    VirtualTime vt;
    auto out = start(withTimeout(8.0, [] { return valueAfter(0, 3); }));
    vt.advance(Ms(0));
    ASSERT_TRUE(out->done);
    EXPECT_EQ(*out->value, 3);
}

TEST(WithTimeout, VoidOperationAndSeveralPendingAtOnce)
{
    VirtualTime vt;
    auto slow = start(withTimeout(1.0, [] { return failAfter(5, "spät"); }));
    auto quick = start(withTimeout(10.0, []() -> QCoro::Task<> { co_await sleepFor(0.5); }));
    vt.advance(Ms(500));
    EXPECT_TRUE(quick->done);
    EXPECT_FALSE(quick->error);
    EXPECT_FALSE(slow->done);
    vt.advance(Ms(500));
    ASSERT_TRUE(slow->done);
    EXPECT_EQ(slow->description(), "Apple Music antwortet nicht.");
}

TEST(Once, SecondDoneIsDropped)
{
    auto once = std::make_shared<Once<int>>();
    Pending<int> p{once};
    auto out = start(p.wait());
    EXPECT_FALSE(out->done);
    once->done(1);
    once->done(2);
    once->done(std::make_exception_ptr(TimeoutError()));
    ASSERT_TRUE(out->done);
    EXPECT_EQ(*out->value, 1);
    EXPECT_FALSE(once->c.has_value());
}

TEST(Once, DoneWithoutWaiterDoesNothing)
{
    Once<int> once;
    once.done(5);  // nobody waits: dropped
    EXPECT_FALSE(once.c.has_value());
}
