#include "music/platform/localmusic.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>

namespace tw {

LocalMusic::Paths LocalMusic::Paths::defaults()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return Paths{QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                 cache + QStringLiteral("/library.sqlite"), cache + QStringLiteral("/covers")};
}

LocalMusic::LocalMusic(const Paths& paths, QObject* parent)
    : QObject(parent),
      m_library(paths.musicFolder, paths.database, paths.covers),
      m_catalog(m_library),
      m_access(m_library),
      m_player()
{
}

LocalMusic& LocalMusic::shared()
{
    // Owned by the application object, so it goes before Qt does.
    static QPointer<LocalMusic> instance;
    if (!instance) instance = new LocalMusic(Paths::defaults(), QCoreApplication::instance());
    return *instance;
}

}  // namespace tw
