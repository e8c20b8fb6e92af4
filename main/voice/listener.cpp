#include "voice/listener.h"

#include <cmath>

#include <QPointer>

#include "voice/cancel.h"
#include "voice/texts.h"
#include "voice/wipe.h"

namespace tw {

namespace {

const QString kNoPermission = QString::fromUtf8(voicetext::kNoPermission);
const QString kNoModel = QString::fromUtf8(voicetext::kNoModel);
const QString kMicPrefix = QString::fromUtf8(voicetext::kMicPrefix);

constexpr int kWarmUpSamples = 16000;

Ms millis(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return Ms(std::llround(seconds * 1000.0));
}

}  // namespace

Listener::Parts Listener::Parts::platform()
{
    return {whisperEngine(), Recognizer::model(), AudioSystem::platform()};
}

Listener::Listener(QObject* parent) : Listener(Parts::platform(), parent) {}

Listener::Listener(Parts parts, QObject* parent)
    : QObject(parent),
      m_available(parts.models.has_value()),
      m_audio(std::move(parts.audio)),
      m_rec(std::make_unique<Recognizer>(std::move(parts.speech), std::move(parts.models))),
      m_ring(std::make_shared<Ring>(kRingSeconds))
{
    if (!m_audio) m_audio = AudioSystem::platform();
}

Listener::~Listener()
{
    ++m_run;
    for (auto* t : {&m_loop, &m_release, &m_cleanTimer})
        if (*t) (*t)->cancel();
    stopEngine();
    m_ring->wipe();
    // m_rec goes last: it lets queued passes finish before it frees the models.
}

bool Listener::clean() const { return m_cleanDeadline && clock().now() < *m_cleanDeadline; }

void Listener::setState(State s)
{
    if (s == m_state) return;
    m_state = std::move(s);
    emit stateChanged();
}

void Listener::setLastHeard(const QString& t)
{
    if (t == m_lastHeard) return;
    m_lastHeard = t;
    emit lastHeardChanged();
}

void Listener::setCleanUntil(const QDateTime& d)
{
    if (d == m_cleanUntil && d.isNull() == m_cleanUntil.isNull()) return;
    m_cleanUntil = d;
    emit cleanUntilChanged();
}

void Listener::cancelRelease()
{
    if (!m_release) return;
    m_release->cancel();
    m_release.reset();
}

void Listener::start()
{
    if (!m_available) return;
    if (m_state.kind == StateCase::loading || m_state.kind == StateCase::on) return;
    cancelRelease();
    const std::int64_t run = ++m_run;
    setState({StateCase::loading, {}});
    prepare(run);
}

QCoro::Task<> Listener::prepare(std::int64_t run)
{
    QPointer<Listener> self(this);
    std::shared_ptr<AudioSystem> audio = m_audio;
    const bool granted = co_await audio->requestAccess();
    if (!self || m_run != run) co_return;
    if (!granted) {
        setState(State::failed(kNoPermission));
        co_return;
    }

    Recognizer* rec = m_rec.get();
    const bool loaded = co_await rec->queue().run([rec] { return rec->load(); });
    if (!self || m_run != run) co_return;  // models that loaded meanwhile stay loaded
    if (!loaded) {
        setState(State::failed(kNoModel));
        co_return;
    }

    try {
        startEngine();
    } catch (const AudioError& e) {
        setState(State::failed(kMicPrefix + e.description()));
        co_return;
    }
    setState({StateCase::on, {}});
    if (m_loop) m_loop->cancel();
    m_loop = std::make_shared<CancelToken>();
    listen(run, m_loop);
}

void Listener::startEngine()
{
    stopEngine();
    std::unique_ptr<AudioInput> engine = m_audio->makeInput();
    // Voice processing and ducking of other audio do not exist here; the microphone runs
    // without them.
    const InputFormat f = engine->format();
    if (!(f.sampleRate > 0.0) || f.channels <= 0) throw AudioError(QString::fromUtf8(voicetext::kNoInput));
    engine->start(tap(m_ring), kTapFrames);
    const std::uint64_t serial = ++m_engineSerial;
    connect(engine.get(), &AudioInput::configurationChanged, this, [this, serial] { engineChanged(serial); },
            Qt::QueuedConnection);
    m_engine = std::move(engine);
}

void Listener::stopEngine()
{
    if (!m_engine) return;
    m_engine->disconnect(this);
    m_engine->stop();
    m_engine.reset();
}

void Listener::engineChanged(std::uint64_t engine)
{
    // Only this very engine's changes count, and only while listening.
    if (m_state.kind != StateCase::on || !m_engine || m_engineSerial != engine) return;
    try {
        startEngine();
    } catch (const AudioError& e) {
        // The loop goes on and finds no new audio.
        setState(State::failed(kMicPrefix + e.description()));
    }
}

QCoro::Task<> Listener::listen(std::int64_t run, std::shared_ptr<CancelToken> token)
{
    QPointer<Listener> self(this);
    std::int64_t last = 0;
    while (self && !token->cancelled() && m_run == run) {
        co_await sleepUnlessCancelled(token, kPeriod);
        if (!self) co_return;
        Ring::Snapshot snap = m_ring->snapshot();
        if (m_run != run || snap.total - last < kNewAudio
            || static_cast<std::int64_t>(snap.samples.size()) < kMinAudio) {
            wipeSamples(snap.samples);  // the copy of a skipped pass holds audio too
            continue;
        }
        const bool wasClean = clean();
        m_english = !m_english;
        const QString language = m_english ? QStringLiteral("en") : QStringLiteral("de");
        const QString text = co_await recognize(*m_rec, std::move(snap.samples), language);
        if (!self || m_run != run) co_return;
        if (!text.isEmpty()) {
            setLastHeard(text);
            if (onText) onText(text, wasClean);
            if (!self) co_return;
        }
        last = snap.total;
    }
}

namespace {

// One pass as a job for the recogniser's queue; it owns the samples and zeroes them when done.
// Built outside the coroutine so that the samples move straight into the job.
std::function<QString()> passJob(Recognizer* rec, std::vector<float> samples, QString language,
                                 std::optional<QString> prompt)
{
    auto owned = std::make_shared<std::vector<float>>(std::move(samples));
    return [rec, owned, language = std::move(language), prompt = std::move(prompt)] {
        QString text;
        if (rec->hasSpeech(*owned)) text = rec->text(*owned, language, prompt);
        wipeSamples(*owned);
        return text;
    };
}

}  // namespace

QCoro::Task<QString> Listener::recognize(Recognizer& rec, std::vector<float> samples, QString language,
                                         std::optional<QString> prompt)
{
    co_return co_await rec.queue().run(passJob(&rec, std::move(samples), std::move(language), std::move(prompt)));
}

TapBlock Listener::tap(std::shared_ptr<Ring> ring) { return makeTap(std::move(ring)); }

void Listener::stop()
{
    ++m_run;
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    stopEngine();
    m_ring->wipe();
    setLastHeard(QString());
    // The window is dropped without onCleanEnd.
    m_cleanDeadline.reset();
    if (m_cleanTimer) {
        m_cleanTimer->cancel();
        m_cleanTimer.reset();
    }
    setCleanUntil(QDateTime());
    setState({StateCase::off, {}});
}

void Listener::listenClean(double seconds)
{
    if (m_state.kind != StateCase::on) return;
    m_ring->wipe();
    const Ms length = millis(seconds);
    m_cleanDeadline = clock().now() + length;
    const std::uint64_t window = ++m_cleanWindow;
    setCleanUntil(QDateTime::currentDateTime().addMSecs(length.count()));
    // The older window's timer would find itself replaced and do nothing; let it go now.
    if (m_cleanTimer) m_cleanTimer->cancel();
    m_cleanTimer = std::make_shared<CancelToken>();
    cleanTimer(window, length + kCleanGrace, m_cleanTimer);
}

QCoro::Task<> Listener::cleanTimer(std::uint64_t window, Ms wait, std::shared_ptr<CancelToken> token)
{
    QPointer<Listener> self(this);
    co_await sleepUnlessCancelled(token, wait);
    if (!self || token->cancelled()) co_return;
    if (m_cleanDeadline && m_cleanWindow == window) endClean();
}

void Listener::endClean()
{
    if (!m_cleanDeadline) return;
    m_cleanDeadline.reset();
    setCleanUntil(QDateTime());
    m_ring->wipe();
    if (onCleanEnd) onCleanEnd();
}

QCoro::Task<bool> Listener::preload()
{
    cancelRelease();
    if (!m_available) co_return false;
    Recognizer* rec = m_rec.get();
    const bool ok = co_await rec->queue().run([rec] {
        const bool loaded = rec->load();
        if (loaded) {
            std::vector<float> silence(kWarmUpSamples, 0.0f);
            (void)rec->text(silence, QStringLiteral("de"));
        }
        return loaded;
    });
    co_return ok;
}

void Listener::releaseLater()
{
    cancelRelease();
    m_release = std::make_shared<CancelToken>();
    releaseTimer(m_release);
}

QCoro::Task<> Listener::releaseTimer(std::shared_ptr<CancelToken> token)
{
    QPointer<Listener> self(this);
    co_await sleepUnlessCancelled(token, kReleaseDelay);
    if (!self || token->cancelled()) co_return;
    if (m_release == token) m_release.reset();
    if (m_state.kind != StateCase::off) co_return;
    Recognizer* rec = m_rec.get();
    rec->queue().post([rec] { rec->unload(); });
}

void Listener::shutdown()
{
    cancelRelease();
    stop();
    Recognizer* rec = m_rec.get();
    rec->queue().sync([rec] { rec->unload(); });
}

}  // namespace tw
