#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <vector>

#include "core/clock.h"
#include "testsupport.h"

using namespace tw;

TEST(VirtualClock, FiresInDueOrderWithTiesInSchedulingOrder)
{
    VirtualClock c;
    std::vector<int> order;
    std::vector<Ms> when;
    c.after(Ms(300), [&] { order.push_back(3); when.push_back(c.now()); });
    c.after(Ms(100), [&] { order.push_back(1); when.push_back(c.now()); });
    c.after(Ms(100), [&] { order.push_back(2); when.push_back(c.now()); });
    c.advance(Ms(250));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(when, (std::vector<Ms>{Ms(100), Ms(100)}));
    EXPECT_EQ(c.now(), Ms(250));
    c.advance(Ms(50));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(VirtualClock, RepeatingTickAndCancelFromInsideCallback)
{
    VirtualClock c;
    int ticks = 0;
    Clock::Id id = 0;
    id = c.every(Ms(500), [&] {
        if (++ticks == 3) c.cancel(id);
    });
    c.advance(Ms(10'000));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(c.pending(), 0u);
}

TEST(VirtualClock, CallbackScheduledDuringAdvanceFiresWithinTheSameAdvance)
{
    VirtualClock c;
    std::vector<Ms> when;
    c.after(Ms(100), [&] { c.after(Ms(100), [&] { when.push_back(c.now()); }); });
    c.advance(Ms(1000));
    EXPECT_EQ(when, (std::vector<Ms>{Ms(200)}));
}

TEST(VirtualClock, DestroyedContextDropsCallback)
{
    VirtualClock c;
    bool fired = false;
    auto* ctx = new QObject;
    c.after(Ms(10), [&] { fired = true; }, ctx);
    delete ctx;
    c.advance(Ms(20));
    EXPECT_FALSE(fired);
}

namespace {
QCoro::Task<int> sleeper(std::vector<Ms>& marks)
{
    co_await sleepFor(Ms(250));
    marks.push_back(Clock::main().now());
    co_await sleepFor(0.7);
    marks.push_back(Clock::main().now());
    co_return 7;
}
}  // namespace

TEST(Sleep, CoroutineSleepsOnVirtualTime)
{
    test::VirtualTime vt;
    std::vector<Ms> marks;
    auto task = sleeper(marks);
    EXPECT_FALSE(task.isReady());
    vt.advance(Ms(249));
    EXPECT_TRUE(marks.empty());
    vt.advance(Ms(1));
    EXPECT_EQ(marks, (std::vector<Ms>{Ms(250)}));
    vt.advance(Ms(700));
    EXPECT_EQ(marks, (std::vector<Ms>{Ms(250), Ms(950)}));
    EXPECT_TRUE(task.isReady());
}

TEST(RealClock, FiresOnTheEventLoop)
{
    RealClock c;
    bool fired = false;
    c.after(Ms(5), [&] { fired = true; });
    EXPECT_TRUE(test::waitUntil([&] { return fired; }, 5000));
    int ticks = 0;
    Clock::Id id = c.every(Ms(2), [&] { ++ticks; });
    EXPECT_TRUE(test::waitUntil([&] { return ticks >= 2; }, 5000));
    c.cancel(id);
    const int after = ticks;
    test::processEvents();
    EXPECT_LE(ticks, after + 1);
}
