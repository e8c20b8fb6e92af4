#pragma once
// Turns the bytes a capture device delivers into float frames for the tap: whole frames are
// converted as they come, a frame cut in two is kept until its rest arrives.

#include <vector>

#include <QAudioFormat>

#include "voice/tap.h"

namespace tw {

class FrameReader {
public:
    FrameReader(const QAudioFormat& format, TapBlock tap);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    void write(const char* data, qint64 len);

    // For tests: whether nothing of the audio is left in the scratch.
    bool scratchZero() const;

private:
    void convert(const char* bytes, int frames);

    QAudioFormat m_format;
    TapBlock m_tap;
    int m_frameBytes = 0;
    std::vector<char> m_partial;
    int m_partialBytes = 0;
    std::vector<float> m_floats;
};

}  // namespace tw
