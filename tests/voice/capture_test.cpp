// Capture with the real parts: QAudioSource on a PulseAudio pipe source made the default input,
// fed a tone file generated with sox. Needs the sound server that scripts/test starts.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/buzzmic.h"
#include "voice/listener.h"

using namespace tw;

namespace {

QString pactl(const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        if (code) *code = -1;
        return {};
    }
    if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool pulseReachable()
{
    if (qEnvironmentVariableIsEmpty("TW_TEST_PULSE")) return false;
    int code = 0;
    pactl({QStringLiteral("info")}, &code);
    return code == 0;
}

// A pipe source on the test's sound server, made the default input; unloaded on destruction.
class PipeSource {
public:
    explicit PipeSource(const QString& dir)
        : m_name(QStringLiteral("tw_voice_test_%1").arg(::getpid())), m_fifo(QDir(dir).filePath("mic.fifo"))
    {
        int code = 0;
        m_module = pactl({"load-module", "module-pipe-source", "source_name=" + m_name, "file=" + m_fifo,
                          "format=s16le", "rate=22050", "channels=1"},
                         &code);
        if (code != 0) m_module.clear();
        if (!m_module.isEmpty()) pactl({"set-default-source", m_name});
    }
    ~PipeSource() { unload(); }
    void unload()
    {
        if (!m_module.isEmpty()) pactl({"unload-module", m_module});
        m_module.clear();
    }
    bool loaded() const { return !m_module.isEmpty(); }
    const QString& name() const { return m_name; }

    const QString& fifo() const { return m_fifo; }

private:
    QString m_name;
    QString m_fifo;
    QString m_module;
};

// Plays the part of the microphone: writes silence into the pipe at about the pace of real
// time (an idle pipe source does not let a second recording stream start) and, when asked,
// a whole file of raw samples at once.
class Feeder {
public:
    explicit Feeder(const QString& fifo)
    {
        m_fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (m_fd < 0) return;  // nobody reads the pipe
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_thread = std::thread([this] { run(); });
    }
    ~Feeder() { stop(); }
    bool running() const { return m_fd >= 0; }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    // Queues the file's samples; true once they are written.
    bool play(const QString& rawFile)
    {
        QFile f(rawFile);
        if (!f.open(QIODevice::ReadOnly)) return false;
        {
            std::lock_guard lock(m_mutex);
            m_next = f.readAll();
            m_played = false;
        }
        return tw::test::waitUntil([&] {
            std::lock_guard lock(m_mutex);
            return m_played;
        });
    }

private:
    void run()
    {
        const QByteArray silence(2 * 441, '\0');  // 20 ms
        while (!m_stop) {
            QByteArray data;
            {
                std::lock_guard lock(m_mutex);
                data.swap(m_next);
            }
            const bool file = !data.isEmpty();
            if (!file) data = silence;
            if (!writeAll(data)) return;
            if (file) {
                std::lock_guard lock(m_mutex);
                m_played = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool writeAll(const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QByteArray m_next;
    bool m_played = false;
    std::thread m_thread;
};

// The stretch from the first to the last sample louder than the silence around it.
std::vector<float> loudPart(const std::vector<float>& x)
{
    const auto loud = [](float v) { return std::abs(v) > 0.02f; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    const auto last = std::find_if(x.rbegin(), x.rend(), loud);
    if (first == x.end()) return {};
    return std::vector<float>(first, last.base());
}

double rms(const std::vector<float>& x)
{
    double e = 0;
    for (float v : x) e += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(e / static_cast<double>(x.size()));
}

double amplitudeAt(const std::vector<float>& x, double f)
{
    double s = 0, c = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double ph = 2 * M_PI * f * static_cast<double>(i) / 16000.0;
        s += x[i] * std::sin(ph);
        c += x[i] * std::cos(ph);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(x.size());
}

bool defaultInputIs(const QString& name) { return QMediaDevices::defaultAudioInput().id() == name.toUtf8(); }

// Without an input the listener fails with its message and the answer microphone with its error.
void expectNoInput(tw::test::VirtualTime& time)
{
    auto speech = std::make_shared<tw::test::FakeSpeech>();
    Listener l(Listener::Parts{speech, ModelPair{"s", "v"}, AudioSystem::platform()});
    l.start();
    ASSERT_TRUE(tw::test::waitUntil([&] { return l.stateCase() != Listener::StateCase::loading; }));
    EXPECT_EQ(l.stateCase(), Listener::StateCase::failed);
    EXPECT_EQ(l.message(), QStringLiteral("Mikrofon: kein Eingang gefunden"));

    BuzzMic mic;
    try {
        mic.start();
        ADD_FAILURE() << "the answer microphone opened without an input";
    } catch (const MicError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Kein Mikrofon gefunden."));
    }
    EXPECT_FALSE(mic.isOpen());
    EXPECT_FALSE(mic.observing());
}

TEST(Capture, PulseAudioMicrophoneFeedsTheRings)
{
    if (!pulseReachable())
        GTEST_SKIP() << "no PulseAudio server reachable (TW_TEST_PULSE unset); scripts/test starts one";
    tw::test::VirtualTime time;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The test's sound server has no input of its own (monitors of outputs do not count), so
    // the pipe source below is the only one and the default.
    if (!QMediaDevices::audioInputs().isEmpty())
        GTEST_SKIP() << "the sound server already has an input; this test needs one without";
    expectNoInput(time);

    // Two seconds of a 440 Hz tone at half scale, 22.05 kHz 16-bit mono, as the pipe expects.
    const QString tone = QDir(dir.path()).filePath("tone.raw");
    ASSERT_EQ(QProcess::execute("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw",
                                        tone, "synth", "2", "sine", "440", "vol", "0.5"}),
              0);

    PipeSource source(dir.path());
    ASSERT_TRUE(source.loaded());
    ASSERT_TRUE(tw::test::waitUntil([&] { return defaultInputIs(source.name()); }));

    Feeder feeder(source.fifo());
    ASSERT_TRUE(feeder.running());

    // The listener's ring: the tone arrives as 16 kHz mono of the right length and level.
    auto speech = std::make_shared<tw::test::FakeSpeech>();
    Listener l(Listener::Parts{speech, ModelPair{"s", "v"}, AudioSystem::platform()});
    l.start();
    ASSERT_TRUE(tw::test::waitUntil([&] { return l.stateCase() != Listener::StateCase::loading; }));
    ASSERT_EQ(l.stateCase(), Listener::StateCase::on) << l.message().toStdString();
    const std::int64_t before = l.ring().snapshot().total;
    ASSERT_TRUE(feeder.play(tone));
    ASSERT_TRUE(tw::test::waitUntil([&] { return l.ring().snapshot().total >= before + 32000 + 3200; }));
    {
        const auto tonePart = loudPart(l.ring().snapshot().samples);
        EXPECT_NEAR(static_cast<double>(tonePart.size()), 32000.0, 320.0);
        EXPECT_NEAR(rms(tonePart), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(amplitudeAt(tonePart, 440.0), 0.5, 0.02);  // 440 Hz read at 16 kHz
    }

    // The answer microphone records beside it into its own ring; stop wipes it.
    BuzzMic mic;
    ASSERT_NO_THROW(mic.start());
    EXPECT_TRUE(mic.ring().snapshot().samples.empty());
    ASSERT_TRUE(feeder.play(tone));
    ASSERT_TRUE(tw::test::waitUntil([&] { return loudPart(mic.ring().snapshot().samples).size() >= 31500; }));
    tw::test::waitUntil([] { return false; }, 200);
    {
        const auto tonePart = loudPart(mic.ring().snapshot().samples);
        EXPECT_NEAR(static_cast<double>(tonePart.size()), 32000.0, 320.0);
        EXPECT_NEAR(rms(tonePart), 0.5 / std::sqrt(2.0), 0.02);
    }
    mic.stop();
    EXPECT_TRUE(mic.ring().snapshot().samples.empty());

    // The input goes away while listening: the engine is rebuilt and finds no input.
    feeder.stop();
    source.unload();
    ASSERT_TRUE(tw::test::waitUntil([&] { return !defaultInputIs(source.name()); }));
    time.advance(Ms(1000), Ms(1000));
    tw::test::processEvents();
    EXPECT_EQ(l.stateCase(), Listener::StateCase::failed);
    EXPECT_EQ(l.message(), QStringLiteral("Mikrofon: kein Eingang gefunden"));
    expectNoInput(time);
    l.stop();
    EXPECT_TRUE(l.ring().snapshot().samples.empty());
}

}  // namespace
