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
    AudioInput* raw = engine.get();
    connect(raw, &AudioInput::configurationChanged, this, [this, raw] { engineChanged(raw); },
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

void BuzzMic::engineChanged(AudioInput* sender)
{
    if (!m_observing || !m_engine || m_engine.get() != sender) return;
    close();
    try {
        open();
    } catch (const AudioError&) {
        // Stays closed and silent until the next start.
    }
}

}  // namespace tw
