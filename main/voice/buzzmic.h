#pragma once
// The party game's answer microphone: records into a 16 s ring while open and reopens itself
// when its own capture engine reports a change.

#include <cstdint>
#include <memory>

#include <QObject>

#include "voice/audioinput.h"
#include "voice/ring.h"

namespace tw {

class BuzzMic : public QObject {
    Q_OBJECT
public:
    static constexpr double kRingSeconds = 16.0;
    static constexpr int kTapFrames = 2048;

    explicit BuzzMic(QObject* parent = nullptr);
    explicit BuzzMic(std::shared_ptr<AudioSystem> audio, QObject* parent = nullptr);
    ~BuzzMic() override;

    // Opens the microphone afresh, wiping any earlier recording. Throws MicError when there is
    // no input, AudioError when the engine does not start; the microphone then stays closed.
    void start();
    // Closes the microphone, ends the observation and wipes the ring. Safe at any time.
    void stop();

    Ring& ring() { return *m_ring; }
    bool isOpen() const { return m_engine != nullptr; }
    bool observing() const { return m_observing; }

private:
    void open();
    void close();
    void engineChanged(std::uint64_t engine);

    std::shared_ptr<AudioSystem> m_audio;
    std::unique_ptr<AudioInput> m_engine;
    std::uint64_t m_engineSerial = 0;  // counts the engines made
    bool m_observing = false;
    std::shared_ptr<Ring> m_ring;
};

}  // namespace tw
