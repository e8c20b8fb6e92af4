#include "voice/buzzmic.h"

#include "voice/listener.h"

namespace tw {

BuzzMic::BuzzMic(QObject* parent) : BuzzMic(AudioSystem::platform(), parent) {}

BuzzMic::BuzzMic(std::shared_ptr<AudioSystem> audio, QObject* parent)
    : QObject(parent), m_audio(std::move(audio)), m_ring(std::make_shared<Ring>(kRingSeconds))
{
}

BuzzMic::~BuzzMic() { stop(); }

void BuzzMic::start()
{
    stop();
    open();
    m_observing = true;
}

void BuzzMic::stop()
{
    m_observing = false;
    close();
    m_ring->wipe();
}

void BuzzMic::open()
{
    std::unique_ptr<AudioInput> engine = m_audio->makeInput();
    const InputFormat f = engine->format();
    if (!(f.sampleRate > 0.0) || f.channels <= 0) throw MicError(MicError::missing);
    engine->start(Listener::tap(m_ring), kTapFrames);
    const std::uint64_t serial = ++m_engineSerial;
    connect(engine.get(), &AudioInput::configurationChanged, this, [this, serial] { engineChanged(serial); },
            Qt::QueuedConnection);
    m_engine = std::move(engine);
}

void BuzzMic::close()
{
    if (!m_engine) return;
    m_engine->disconnect(this);
    m_engine->stop();
    m_engine.reset();  // the ring keeps what it holds
}

void BuzzMic::engineChanged(std::uint64_t engine)
{
    // Only a change of its own running engine counts.
    if (!m_observing || !m_engine || m_engineSerial != engine) return;
    close();
    try {
        open();
    } catch (const AudioError&) {
        // Stays closed and silent until the next start.
    }
}

}  // namespace tw
