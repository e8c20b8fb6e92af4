// Scanning the music folder: a folder of 2,000 tagged files (FLAC, Ogg Vorbis and WAV), read
// into a fresh index (first scan) and checked again when nothing changed (rescan).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "music/platform/libraryindex.h"

namespace {

constexpr int kFiles = 2000;

TagLib::String ts(const QString& s) { return TagLib::String(s.toStdString(), TagLib::String::UTF8); }

struct Folder {
    QTemporaryDir dir;
    QString music = dir.filePath("music");
    bool ok = false;

    Folder()
    {
        QDir().mkpath(music);
        const QStringList exts = {"flac", "ogg", "wav"};
        for (const QString& ext : exts) {
            QProcess sox;
            sox.start("sox", {"-q", "-n", "-r", "22050", "-c", "1", dir.filePath("tone." + ext), "synth", "2", "sine",
                              "440"});
            if (!sox.waitForFinished(30000) || sox.exitCode() != 0) return;
        }
        for (int i = 0; i < kFiles; ++i) {
            const QString ext = exts[i % exts.size()];
            const QString artist = QStringLiteral("Künstler %1").arg(i / 20);
            const QString folder = music + "/" + artist + "/Album " + QString::number(i / 10);
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/%1 Lied Nummer %2.").arg(i % 20, 2, 10, QChar('0')).arg(i) + ext;
            QFile::copy(dir.filePath("tone." + ext), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            TagLib::FileRef f(QFile::encodeName(path).constData());
            if (f.isNull() || !f.tag()) return;
            f.tag()->setArtist(ts(artist));
            f.tag()->setTitle(ts(QStringLiteral("Lied Nummer %1").arg(i)));
            f.tag()->setAlbum(ts(QStringLiteral("Album %1").arg(i / 10)));
            f.tag()->setYear(unsigned(1960 + i % 60));
            if (!f.save()) return;
        }
        ok = true;
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_FirstScan(benchmark::State& state)
{
    Folder& f = folder();
    if (!f.ok) {
        state.SkipWithError("could not generate the music folder (sox, TagLib)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(f.dir.filePath("cache")).removeRecursively();
        state.ResumeTiming();
        tw::LibraryIndex index(f.dir.filePath("cache/library.sqlite"), f.dir.filePath("cache/covers"));
        n = index.scan(f.music).added;
    }
    if (n != kFiles) state.SkipWithError("not every file was indexed");
    state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Rescan(benchmark::State& state)
{
    Folder& f = folder();
    if (!f.ok) {
        state.SkipWithError("could not generate the music folder (sox, TagLib)");
        return;
    }
    QDir(f.dir.filePath("cache")).removeRecursively();
    tw::LibraryIndex index(f.dir.filePath("cache/library.sqlite"), f.dir.filePath("cache/covers"));
    index.scan(f.music);
    int read = -1;
    for (auto _ : state) read = index.scan(f.music).read;
    if (read != 0) state.SkipWithError("a rescan of an unchanged folder read files");
    state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Rescan)->Unit(benchmark::kMillisecond)->UseRealTime();

