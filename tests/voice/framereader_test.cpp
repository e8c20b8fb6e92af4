#include <cstring>

#include <gtest/gtest.h>

#include "voice/framereader.h"

using namespace tw;

namespace {

QAudioFormat format(QAudioFormat::SampleFormat f, int channels, int rate)
{
    QAudioFormat fmt;
    fmt.setSampleFormat(f);
    fmt.setChannelCount(channels);
    fmt.setSampleRate(rate);
    return fmt;
}

struct Received {
    std::vector<float> channel0;
    int buffers = 0;
    double rate = 0;
};

TapBlock collect(Received& r)
{
    return [&r](const TapBuffer& b) {
        ++r.buffers;
        r.rate = b.sampleRate;
        for (int i = 0; i < b.frames; ++i) r.channel0.push_back(b.data[i * b.stride]);
    };
}

template <class T>
QByteArray bytesOf(const std::vector<T>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size() * sizeof(T)));
}

// Writes in chunks of awkward sizes, so frames arrive cut in two.
void writeChopped(FrameReader& reader, const QByteArray& bytes)
{
    const int sizes[] = {1, 3, 7, 2, 50, 5, 333};
    qsizetype at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype n = std::min<qsizetype>(sizes[i % 7], bytes.size() - at);
        reader.write(bytes.constData() + at, n);
        at += n;
    }
}

TEST(FrameReader, Int16StereoCutAnywhere)
{
    std::vector<qint16> pcm;
    for (int i = 0; i < 500; ++i) {
        pcm.push_back(static_cast<qint16>(i * 60 - 15000));  // channel 0
        pcm.push_back(static_cast<qint16>(-32768));            // channel 1
    }
    Received got;
    FrameReader reader(format(QAudioFormat::Int16, 2, 48000), collect(got));
    writeChopped(reader, bytesOf(pcm));
    ASSERT_EQ(got.channel0.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_FLOAT_EQ(got.channel0[i], (i * 60 - 15000) / 32768.0f);
    EXPECT_EQ(got.rate, 48000.0);
    EXPECT_TRUE(reader.scratchZero());
}

TEST(FrameReader, EveryIntegerAndFloatFormat)
{
    {
        Received got;
        FrameReader reader(format(QAudioFormat::Float, 1, 16000), collect(got));
        writeChopped(reader, bytesOf(std::vector<float>{0.5f, -0.25f, 1.0f}));
        EXPECT_EQ(got.channel0, (std::vector<float>{0.5f, -0.25f, 1.0f}));
    }
    {
        Received got;
        FrameReader reader(format(QAudioFormat::Int32, 1, 44100), collect(got));
        writeChopped(reader, bytesOf(std::vector<qint32>{1 << 30, -(1 << 30), 0}));
        EXPECT_EQ(got.channel0, (std::vector<float>{0.5f, -0.5f, 0.0f}));
    }
    {
        Received got;
        FrameReader reader(format(QAudioFormat::UInt8, 1, 8000), collect(got));
        writeChopped(reader, bytesOf(std::vector<quint8>{128, 192, 64, 0}));
        EXPECT_EQ(got.channel0, (std::vector<float>{0.0f, 0.5f, -0.5f, -1.0f}));
    }
}

TEST(FrameReader, HalfAFrameWaitsForItsRest)
{
    Received got;
    FrameReader reader(format(QAudioFormat::Float, 2, 16000), collect(got));
    const auto bytes = bytesOf(std::vector<float>{0.75f, 0.1f});
    reader.write(bytes.constData(), 5);
    EXPECT_EQ(got.buffers, 0);
    EXPECT_FALSE(reader.scratchZero());  // the first five bytes are held
    reader.write(bytes.constData() + 5, 3);
    EXPECT_EQ(got.channel0, std::vector<float>{0.75f});
    EXPECT_TRUE(reader.scratchZero());
}

}  // namespace
