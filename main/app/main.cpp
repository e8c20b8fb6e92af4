#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("Tonwirbel"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
