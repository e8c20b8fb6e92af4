#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>

#include "core/clock.h"
#include "voice/audioinput.h"
#include "voice/framereader.h"
#include "voice/texts.h"

namespace tw {

MicError::MicError(Case c) : AudioError(QString::fromUtf8(voicetext::kNoMicrophone)), m_case(c) {}

QCoro::Task<bool> AudioSystem::requestAccess() { co_return true; }

namespace {

QString describe(QAudio::Error e)
{
    switch (e) {
    case QAudio::OpenError: return QString::fromUtf8(voicetext::kOpenFailed);
    case QAudio::IOError: return QString::fromUtf8(voicetext::kNoData);
    case QAudio::UnderrunError:
    case QAudio::FatalError:
    case QAudio::NoError: break;
    }
    return QString::fromUtf8(voicetext::kAudioBroken);
}

// Receives what QAudioSource captures and hands it to the frame reader. Lives on the capture
// thread.
class TapDevice final : public QIODevice {
public:
    TapDevice(const QAudioFormat& format, TapBlock tap, QObject* parent)
        : QIODevice(parent), m_reader(format, std::move(tap))
    {
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        m_reader.write(data, len);
        return len;
    }

private:
    FrameReader m_reader;
};

// The QAudioSource and its tap, both on the capture thread.
class Capture final : public QObject {
    Q_OBJECT
public:
    // Empty on success, otherwise the reason.
    QString open(const QAudioDevice& device, const QAudioFormat& format, int frames, TapBlock tap)
    {
        m_sink = new TapDevice(format, std::move(tap), this);
        m_sink->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_source = new QAudioSource(device, format, this);
        m_source->setBufferSize(static_cast<qsizetype>(frames) * format.bytesPerFrame());
        m_source->start(m_sink);
        if (m_source->error() != QAudio::NoError) {
            const QString why = describe(m_source->error());
            close();
            return why;
        }
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State s) {
            if (s == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError && !m_lost) {
                m_lost = true;
                emit lost();
            }
        });
        return {};
    }

    void close()
    {
        if (m_source) {
            m_source->disconnect(this);
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
        if (m_sink) {
            m_sink->close();
            delete m_sink;
            m_sink = nullptr;
        }
    }

signals:
    void lost();

private:
    QAudioSource* m_source = nullptr;
    TapDevice* m_sink = nullptr;
    bool m_lost = false;
};

class QtAudioInput final : public AudioInput {
public:
    QtAudioInput() : m_device(QMediaDevices::defaultAudioInput()) {}
    ~QtAudioInput() override { stop(); }

    InputFormat format() override
    {
        if (m_device.isNull()) return {};
        const QAudioFormat f = m_device.preferredFormat();
        return {static_cast<double>(std::max(0, f.sampleRate())), std::max(0, f.channelCount())};
    }

    void start(TapBlock tap, int bufferFrames) override
    {
        stop();
        if (m_device.isNull()) throw AudioError(QString::fromUtf8(voicetext::kNoInput));
        QAudioFormat want;
        want.setSampleRate(16000);
        want.setChannelCount(1);
        want.setSampleFormat(QAudioFormat::Float);
        const QAudioFormat fmt = m_device.isFormatSupported(want) ? want : m_device.preferredFormat();

        m_thread = new QThread();
        m_thread->setObjectName(QStringLiteral("tonwirbel.mikrofon"));
        m_thread->start();
        m_capture = new Capture();
        m_capture->moveToThread(m_thread);
        QString why;
        QMetaObject::invokeMethod(
            m_capture, [&] { why = m_capture->open(m_device, fmt, bufferFrames, std::move(tap)); },
            Qt::BlockingQueuedConnection);
        if (!why.isEmpty()) {
            stop();
            throw AudioError(why);
        }
        connect(m_capture, &Capture::lost, this, &QtAudioInput::changed, Qt::QueuedConnection);
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioInputsChanged, this, &QtAudioInput::changed,
                Qt::QueuedConnection);
        // Qt 6.4 neither emits audioInputsChanged nor reports a vanished PulseAudio source as an
        // error, so the device list is also looked at once a second.
        m_defaultId = QMediaDevices::defaultAudioInput().id();
        m_watch = clock().every(kWatchInterval, [this] { look(); }, this);
    }

    void stop() override
    {
        if (m_watch) {
            clock().cancel(m_watch);
            m_watch = 0;
        }
        if (m_devices) {
            delete m_devices;
            m_devices = nullptr;
        }
        if (m_capture) {
            m_capture->disconnect(this);
            QMetaObject::invokeMethod(
                m_capture, [c = m_capture] { c->close(); delete c; }, Qt::BlockingQueuedConnection);
            m_capture = nullptr;
        }
        if (m_thread) {
            m_thread->quit();
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
        }
    }

private:
    static constexpr Ms kWatchInterval{1000};

    // Reports a change once per engine; its owner then builds a new one.
    void changed()
    {
        if (m_changed) return;
        m_changed = true;
        if (m_watch) {
            clock().cancel(m_watch);
            m_watch = 0;
        }
        emit configurationChanged();
    }

    void look()
    {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        const bool present = std::any_of(inputs.begin(), inputs.end(),
                                         [&](const QAudioDevice& d) { return d.id() == m_device.id(); });
        const QByteArray def = QMediaDevices::defaultAudioInput().id();
        if (!present || def != m_defaultId) changed();
    }

    QAudioDevice m_device;
    QByteArray m_defaultId;
    Clock::Id m_watch = 0;
    bool m_changed = false;
    QThread* m_thread = nullptr;
    Capture* m_capture = nullptr;
    QMediaDevices* m_devices = nullptr;
};

class QtAudioSystem final : public AudioSystem {
public:
    std::unique_ptr<AudioInput> makeInput() override { return std::make_unique<QtAudioInput>(); }
};

}  // namespace

std::shared_ptr<AudioSystem> AudioSystem::platform()
{
    static auto system = std::make_shared<QtAudioSystem>();
    return system;
}

}  // namespace tw

#include "qtaudioinput.moc"
