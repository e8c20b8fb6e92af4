#pragma once
// The local stand-in for the music service: the user's music folder as the catalogue, one
// full-song player for the process and preview clips from files beside the songs.

#include <QObject>
#include <QString>

#include "music/platform/locallibrary.h"
#include "music/platform/qtplayers.h"
#include "music/platform/seams.h"

namespace tw {

class LocalMusic : public QObject {
    Q_OBJECT
public:
    struct Paths {
        QString musicFolder;  // the user's music folder
        QString database;     // the index
        QString covers;       // scaled cover images
        // QStandardPaths::MusicLocation, and the index and covers in CacheLocation.
        static Paths defaults();
    };

    explicit LocalMusic(const Paths& paths, QObject* parent = nullptr);

    // The process-wide instance on the default paths, made on first use (no scan yet).
    static LocalMusic& shared();

    LocalLibrary& library() { return m_library; }
    Catalog& catalog() { return m_catalog; }
    MusicAccess& access() { return m_access; }
    MusicPlayer& player() { return m_player; }
    ClipMaker clips() const { return &QtClipPlayer::make; }

private:
    LocalLibrary m_library;
    LocalCatalog m_catalog;
    LocalAccess m_access;
    QtMusicPlayer m_player;
};

}  // namespace tw
