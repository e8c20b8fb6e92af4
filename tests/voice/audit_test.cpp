// Looks for audio left behind in freed memory: while watching, every larger block handed back
// to the allocator is searched for the level the test fed in.

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/listener.h"
#include "voice/tap.h"

namespace {

constexpr float kMarker = 0.4321f;
std::atomic<bool> g_watch{false};
std::atomic<int> g_found{0};

void inspect(void* p) noexcept
{
    if (!p || !g_watch.load(std::memory_order_relaxed)) return;
    const std::size_t bytes = malloc_usable_size(p);
    if (bytes < 4096) return;
    const float* f = static_cast<const float*>(p);
    for (std::size_t i = 0; i < bytes / sizeof(float); ++i)
        if (std::fabs(f[i] - kMarker) < 1e-3f) {
            g_found.fetch_add(1);
            return;
        }
}

struct Watch {
    Watch()
    {
        g_found = 0;
        g_watch = true;
    }
    ~Watch() { g_watch = false; }
    int found() const { return g_found.load(); }
};

}  // namespace

void operator delete(void* p) noexcept
{
    inspect(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    inspect(p);
    std::free(p);
}

using namespace tw;
using tw::test::FakeAudio;
using tw::test::FakeSpeech;

namespace {

struct Rig {
    tw::test::VirtualTime time;
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::unique_ptr<Listener> l;
    Rig()
    {
        speech->keepSamples = false;
        l = std::make_unique<Listener>(Listener::Parts{speech, ModelPair{"s", "v"}, audio});
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            l->rec().queue().sync([] {});
            tw::test::processEvents();
        }
    }
};

// The loop's copy of the ring, taken for a pass that the gate then skips, is zeroed too.
TEST(AudioLeftBehind, SkippedPassLeavesNoCopy)
{
    Rig r;
    r.l->start();
    r.settle();
    ASSERT_EQ(r.l->stateCase(), Listener::StateCase::on);
    r.audio->feed(0.5, kMarker);  // too little for a pass
    {
        Watch w;
        r.time.advance(Listener::kPeriod, Listener::kPeriod);
        r.settle();
        EXPECT_EQ(w.found(), 0);
    }
    EXPECT_EQ(r.speech->count("vad"), 0);
}

// A recognition pass zeroes its samples on the queue, and the padding copy is zeroed as well.
TEST(AudioLeftBehind, RecognitionPassesLeaveNoCopy)
{
    Rig r;
    r.l->start();
    r.settle();
    r.speech->always = std::vector<Segment>{{" Hallo", 0.0f}};
    r.audio->feed(1.0, kMarker);
    {
        Watch w;
        r.time.advance(Listener::kPeriod, Listener::kPeriod);
        r.settle();
        EXPECT_EQ(r.speech->count("decode"), 1);
        EXPECT_EQ(w.found(), 0);
    }
    {
        Watch w;
        bool done = false;
        auto pass = [&]() -> QCoro::Task<> {
            co_await Listener::recognize(r.l->rec(), std::vector<float>(8000, kMarker), "de");
            done = true;
        };
        pass();
        r.settle();
        EXPECT_TRUE(done);
        EXPECT_EQ(r.speech->count("decode"), 2);
        EXPECT_EQ(w.found(), 0);
    }
}

// Stopping and wiping leave nothing in the tap's scratch or the converter's history.
TEST(AudioLeftBehind, TapLeavesNoCopy)
{
    Watch w;
    {
        auto ring = std::make_shared<Ring>(1.0);
        TapState tap(ring);
        std::vector<float> in(2 * 4096, kMarker);
        tap(TapBuffer{in.data(), 4096, 2, 48000.0});
        tap(TapBuffer{in.data(), 4096, 2, 44100.0});
        // A much larger buffer makes the scratch and the converter's history grow.
        std::vector<float> big(2 * 32768, kMarker);
        tap(TapBuffer{big.data(), 32768, 2, 44100.0});
        wipeSamples(big);
        wipeSamples(in);
        ring->wipe();
    }
    EXPECT_EQ(w.found(), 0);
}

// The watch itself finds audio that is let go unwiped.
TEST(AudioLeftBehind, WatchFindsUnwipedAudio)
{
    Watch w;
    {
        std::vector<float> v(4096, kMarker);
        asm volatile("" : : "r"(v.data()) : "memory");
    }
    EXPECT_EQ(w.found(), 1);
}

}  // namespace
