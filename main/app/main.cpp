#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>

#include "content/content.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);

    // The install folder holds bin/tonwirbel beside share/tonwirbel/quiz.
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tonwirbel/quiz"));
    tw::Content content;
    try {
        content = tw::Content::load(folder);
    } catch (const tw::ContentError& e) {
        const QString message = QStringLiteral("Tonwirbel ist beschädigt: Die Quizdatei %1 fehlt oder ist fehlerhaft.")
                                    .arg(QDir::toNativeSeparators(e.file()));
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return 1;
    }

    QQuickWindow window;
    window.setTitle(QStringLiteral("Tonwirbel"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
