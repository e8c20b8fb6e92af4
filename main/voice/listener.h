#pragma once
// The family game's live voice listener: microphone into a 4.5 s ring, a listening loop that
// recognises the ring every 0.7 s, the clean listening window, and loading, warming and
// unloading the speech models. recognize() and tap() serve the party game too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include "core/clock.h"
#include "voice/audioinput.h"
#include "voice/recognizer.h"
#include "voice/ring.h"
#include "voice/tap.h"

namespace tw {

class CancelToken;

class Listener : public QObject {
    Q_OBJECT
public:
    enum class StateCase { failed, off, loading, on };
    Q_ENUM(StateCase)

    struct State {
        StateCase kind = StateCase::off;
        QString message;  // only for failed
        static State failed(QString m) { return {StateCase::failed, std::move(m)}; }
        bool operator==(const State&) const = default;
    };

    Q_PROPERTY(StateCase state READ stateCase NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString lastHeard READ lastHeard NOTIFY lastHeardChanged)
    Q_PROPERTY(QDateTime cleanUntil READ cleanUntil NOTIFY cleanUntilChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool clean READ clean)

    // What the listener is built from; the defaults are the installed models with whisper.cpp
    // and the platform's microphone.
    struct Parts {
        std::shared_ptr<SpeechEngine> speech;
        std::optional<ModelPair> models;
        std::shared_ptr<AudioSystem> audio;
        static Parts platform();
    };

    static constexpr double kRingSeconds = 4.5;
    static constexpr int kTapFrames = 4096;
    static constexpr Ms kPeriod{700};
    static constexpr std::int64_t kNewAudio = 9600;    // 0.6 s
    static constexpr std::int64_t kMinAudio = 16000;   // 1 s
    static constexpr Ms kCleanGrace{1200};
    static constexpr Ms kReleaseDelay{60000};

    explicit Listener(QObject* parent = nullptr);
    explicit Listener(Parts parts, QObject* parent = nullptr);
    ~Listener() override;

    const State& state() const { return m_state; }
    StateCase stateCase() const { return m_state.kind; }
    QString message() const { return m_state.message; }
    const QString& lastHeard() const { return m_lastHeard; }
    // Null outside a clean window.
    const QDateTime& cleanUntil() const { return m_cleanUntil; }
    bool available() const { return m_available; }
    // An open clean window that has not yet run out.
    bool clean() const;

    // Installed once by the central model.
    std::function<void(const QString& text, bool clean)> onText;
    std::function<void()> onCleanEnd;

    Recognizer& rec() { return *m_rec; }

    void start();
    void stop();
    void listenClean(double seconds);
    void endClean();
    QCoro::Task<bool> preload();
    void releaseLater();
    void shutdown();

    // One recognition pass on the recogniser's queue: voice-activity check, then the text.
    // The samples are taken over and zeroed on the queue when the pass is done.
    static QCoro::Task<QString> recognize(Recognizer& rec, std::vector<float> samples, QString language,
                                          std::optional<QString> prompt = std::nullopt);
    // A new tap feeding the ring with 16 kHz mono samples.
    static TapBlock tap(std::shared_ptr<Ring> ring);

    // For tests: the ring the tap feeds.
    Ring& ring() { return *m_ring; }

signals:
    void stateChanged();
    void lastHeardChanged();
    void cleanUntilChanged();

private:
    void setState(State s);
    void setLastHeard(const QString& t);
    void setCleanUntil(const QDateTime& d);
    void cancelRelease();
    QCoro::Task<> prepare(std::int64_t run);
    void startEngine();
    void stopEngine();
    void engineChanged(std::uint64_t engine);
    QCoro::Task<> listen(std::int64_t run, std::shared_ptr<CancelToken> token);
    QCoro::Task<> cleanTimer(std::uint64_t window, Ms wait, std::shared_ptr<CancelToken> token);
    QCoro::Task<> releaseTimer(std::shared_ptr<CancelToken> token);

    State m_state;
    QString m_lastHeard;
    QDateTime m_cleanUntil;                 // shown to the host (wall clock)
    std::optional<Ms> m_cleanDeadline;      // the same end on the program's clock
    std::uint64_t m_cleanWindow = 0;        // counts the windows opened
    std::shared_ptr<CancelToken> m_cleanTimer;
    bool m_available = false;
    std::shared_ptr<AudioSystem> m_audio;
    std::unique_ptr<Recognizer> m_rec;
    std::shared_ptr<Ring> m_ring;
    std::unique_ptr<AudioInput> m_engine;
    std::uint64_t m_engineSerial = 0;  // counts the engines made
    std::shared_ptr<CancelToken> m_loop;
    std::shared_ptr<CancelToken> m_release;
    std::int64_t m_run = 0;
    bool m_english = false;
};

}  // namespace tw
