#pragma once
// Microphone capture behind a small seam: an AudioSystem hands out capture engines
// (AudioInput), one per user and per opening. The platform one captures the default input
// with QAudioSource on a thread of its own; tests use scripted ones.

#include <exception>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include "core/error.h"
#include "voice/tap.h"

namespace tw {

// A capture failure with the text shown to the user.
class AudioError : public Error {
public:
    using Error::Error;
};

// The answer microphone's own error: no usable audio input.
class MicError : public AudioError {
public:
    enum Case { missing };
    explicit MicError(Case c = missing);
    Case kind() const { return m_case; }
    bool operator==(const MicError& o) const { return m_case == o.m_case; }

private:
    Case m_case;
};

// What the default input delivers; a rate of 0 or no channel means there is no input.
struct InputFormat {
    double sampleRate = 0.0;
    int channels = 0;
};

// One capture engine: opened once, closed once.
class AudioInput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioInput() override = default;

    // The format of the input this engine captures.
    virtual InputFormat format() = 0;
    // Installs the tap with the given buffer size (in frames, a hint) and starts capturing.
    // Throws AudioError when the engine does not start; the tap is removed again.
    virtual void start(TapBlock tap, int bufferFrames) = 0;
    // Removes the tap and stops. Safe to call when not started.
    virtual void stop() = 0;

signals:
    // The route or device of this engine changed, or the device went away.
    void configurationChanged();
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // The microphone permission; granted on this platform.
    virtual QCoro::Task<bool> requestAccess();
    virtual std::unique_ptr<AudioInput> makeInput() = 0;

    // The default input through QtMultimedia.
    static std::shared_ptr<AudioSystem> platform();
};

}  // namespace tw
