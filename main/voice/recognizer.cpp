#include "voice/recognizer.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <sched.h>

#include "voice/wipe.h"

namespace tw {

namespace {

constexpr int kRate = 16000;
// Releases of the library before 1.7.6 decode nothing from less than a second of audio; shorter
// buffers get trailing silence up to a little more than that.
constexpr std::size_t kShort = kRate;
constexpr std::size_t kPadded = kRate + kRate / 20;

constexpr float kNoSpeechLimit = 0.6f;

int activeProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

int sampleCount(std::size_t n)
{
    assert(n <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace

Recognizer::Recognizer() : Recognizer(whisperEngine(), model()) {}

Recognizer::Recognizer(std::shared_ptr<SpeechEngine> engine, std::optional<ModelPair> models)
    : m_engine(std::move(engine)), m_models(std::move(models))
{
}

Recognizer::~Recognizer()
{
    m_queue.sync([this] { unload(); });
}

std::optional<ModelPair> Recognizer::model()
{
#ifdef TW_HAVE_WHISPER
    const QString bin = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (bin.isEmpty()) return std::nullopt;
    return modelIn(QDir(bin).filePath(QStringLiteral("../share/tonwirbel/models")));
#else
    return std::nullopt;
#endif
}

std::optional<ModelPair> Recognizer::modelIn(const QString& dir)
{
    const QDir d(dir);
    const QFileInfo speech(d.filePath(QLatin1String(kSpeechFile)));
    const QFileInfo vad(d.filePath(QLatin1String(kVadFile)));
    if (!speech.isFile() || !vad.isFile()) return std::nullopt;
    return ModelPair{speech.canonicalFilePath(), vad.canonicalFilePath()};
}

int Recognizer::threadsFor(int processors) { return std::min(std::max(processors - 2, 1), 8); }

bool Recognizer::load()
{
    if (m_ctx && m_vad) return true;
    if (!m_engine || !m_models) return false;
    if (!m_ctx) m_ctx = m_engine->initSpeech(m_models->speech.toStdString());
    if (!m_vad) m_vad = m_engine->initVad(m_models->vad.toStdString());
    return m_ctx && m_vad;
}

void Recognizer::unload()
{
    if (m_ctx) m_engine->freeSpeech(m_ctx);
    if (m_vad) m_engine->freeVad(m_vad);
    m_ctx = nullptr;
    m_vad = nullptr;
}

bool Recognizer::hasSpeech(const std::vector<float>& samples)
{
    if (!m_vad) return false;
    return m_engine->vadSegments(m_vad, samples.data(), sampleCount(samples.size())) > 0;
}

QString Recognizer::text(const std::vector<float>& samples, const QString& language,
                         const std::optional<QString>& prompt)
{
    if (!m_ctx) return {};

    DecodeParams p;
    p.threads = threadsFor(activeProcessors());
    const QByteArray lang = language.toUtf8();
    const QByteArray promptText = prompt ? prompt->toUtf8() : QByteArray();
    p.language = lang.constData();
    p.initialPrompt = prompt ? promptText.constData() : nullptr;

    int rc = 0;
    if (samples.size() < kShort) {
        std::vector<float> padded(kPadded, 0.0f);
        std::copy(samples.begin(), samples.end(), padded.begin());
        rc = m_engine->decode(m_ctx, p, padded.data(), sampleCount(padded.size()));
        wipeSamples(padded);
    } else {
        rc = m_engine->decode(m_ctx, p, samples.data(), sampleCount(samples.size()));
    }
    if (rc != 0) return {};

    std::string joined;
    for (const Segment& s : m_engine->segments(m_ctx))
        if (s.noSpeechProb < kNoSpeechLimit) joined += s.text;
    return QString::fromStdString(joined).trimmed();
}

}  // namespace tw
