#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace tw::test {

VirtualTime::VirtualTime() { Clock::install(&m_clock); }
VirtualTime::~VirtualTime()
{
    processEvents();
    Clock::install(nullptr);
}

void VirtualTime::advance(Ms d, Ms step)
{
    processEvents();
    Ms left = d;
    while (left > Ms(0)) {
        const Ms s = std::min(left, step);
        m_clock.advance(s);
        left -= s;
        processEvents();
    }
    m_clock.settle();
    processEvents();
}

void processEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString sourcePath(const QString& rel) { return QStringLiteral(TW_SOURCE_DIR_STR "/") + rel; }

}  // namespace tw::test
