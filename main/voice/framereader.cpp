#include "voice/framereader.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "voice/wipe.h"

namespace tw {

FrameReader::FrameReader(const QAudioFormat& format, TapBlock tap) : m_format(format), m_tap(std::move(tap))
{
    m_frameBytes = std::max(0, m_format.bytesPerFrame());
    m_partial.assign(static_cast<std::size_t>(m_frameBytes), '\0');
}

FrameReader::~FrameReader()
{
    wipeSamples(m_floats);
    if (!m_partial.empty()) explicit_bzero(m_partial.data(), m_partial.size());
}

void FrameReader::write(const char* data, qint64 len)
{
    if (len <= 0 || m_frameBytes <= 0) return;
    const char* p = data;
    qint64 left = len;
    if (m_partialBytes > 0) {
        const qint64 take = std::min<qint64>(m_frameBytes - m_partialBytes, left);
        std::memcpy(m_partial.data() + m_partialBytes, p, static_cast<std::size_t>(take));
        m_partialBytes += static_cast<int>(take);
        p += take;
        left -= take;
        if (m_partialBytes == m_frameBytes) {
            convert(m_partial.data(), 1);
            explicit_bzero(m_partial.data(), m_partial.size());
            m_partialBytes = 0;
        }
    }
    const qint64 frames = left / m_frameBytes;
    if (frames > 0) {
        convert(p, static_cast<int>(frames));
        p += frames * m_frameBytes;
        left -= frames * m_frameBytes;
    }
    if (left > 0) {
        std::memcpy(m_partial.data(), p, static_cast<std::size_t>(left));
        m_partialBytes = static_cast<int>(left);
    }
}

void FrameReader::convert(const char* bytes, int frames)
{
    const int channels = m_format.channelCount();
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    if (m_floats.size() < n) resizeWiping(m_floats, n);
    float* out = m_floats.data();
    switch (m_format.sampleFormat()) {
    case QAudioFormat::Float:
        std::memcpy(out, bytes, n * sizeof(float));
        break;
    case QAudioFormat::Int16:
        for (std::size_t i = 0; i < n; ++i) {
            qint16 v;
            std::memcpy(&v, bytes + i * 2, 2);
            out[i] = static_cast<float>(v) / 32768.0f;
        }
        break;
    case QAudioFormat::Int32:
        for (std::size_t i = 0; i < n; ++i) {
            qint32 v;
            std::memcpy(&v, bytes + i * 4, 4);
            out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        break;
    case QAudioFormat::UInt8:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (static_cast<float>(static_cast<unsigned char>(bytes[i])) - 128.0f) / 128.0f;
        break;
    default:
        return;  // a buffer the tap cannot read is skipped
    }
    m_tap(TapBuffer{out, frames, channels, static_cast<double>(m_format.sampleRate())});
    wipeSamples(out, n);
}

bool FrameReader::scratchZero() const
{
    return std::all_of(m_floats.begin(), m_floats.end(), [](float v) { return v == 0.0f; })
        && std::all_of(m_partial.begin(), m_partial.end(), [](char c) { return c == 0; });
}

}  // namespace tw
