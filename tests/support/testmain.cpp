#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Playback goes through GStreamer; the ffmpeg backend is not what the program ships with.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Never touch the user's real data or music folders from a test.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
