#include "content/statewriter.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QtDebug>

namespace tw {

namespace {

void logFailure(const QString& reason)
{
    qWarning().noquote() << QStringLiteral("Tonwirbel: Speichern fehlgeschlagen: %1").arg(reason);
}

}  // namespace

StateWriter::StateWriter(std::optional<QString> file, QObject* parent)
    : QObject(parent), m_file(std::move(file))
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("tonwirbel.speichern"));
    m_worker = new QObject();
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

StateWriter::~StateWriter()
{
    // A pending delay needs no cancel: the clock drops callbacks whose context is gone.
    // Queued jobs run before this empty one; only then may the thread stop.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void StateWriter::save()
{
    if (!m_file || m_pending) return;
    m_pending = clock().after(kDelay, [this] { delayEnded(); }, this);
}

void StateWriter::delayEnded()
{
    m_pending.reset();
    write(false);
}

void StateWriter::flush()
{
    if (m_pending) {
        clock().cancel(*m_pending);
        m_pending.reset();
        // A cancelled delay only ends early: its end still runs, after this flush, and queues
        // one more write of a fresh snapshot behind the synchronous one.
        clock().after(Ms(0), [this] { delayEnded(); }, this);
    }
    write(true);
}

void StateWriter::write(bool sync)
{
    if (!m_file || !m_snapshot) return;
    auto job = [file = *m_file, state = m_snapshot()] { writeFile(file, state); };
    if (sync)
        QMetaObject::invokeMethod(m_worker, std::move(job), Qt::BlockingQueuedConnection);
    else
        QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

bool StateWriter::writeFile(const QString& file, const Saved& state)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        logFailure(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    QByteArray bytes;
    try {
        bytes = state.encode();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("Der Spielstand lässt sich nicht kodieren (%1).").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // A temporary file in the same folder replaces the old one by a rename, so a crash leaves
    // either the old or the new state, never a part of one. Unbuffered: a buffered QSaveFile
    // commits a file cut short by a full disk as if all went well; a direct write shows the
    // short count here, and the temporary file is dropped uncommitted.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        logFailure(out.errorString());
        return false;
    }
    errno = 0;
    const qint64 written = out.write(bytes);
    if (written != bytes.size()) {
        const int cause = errno;
        QString reason = QStringLiteral("Die Datei „%1“ ließ sich nicht vollständig schreiben.").arg(QDir::toNativeSeparators(file));
        if (cause != 0) reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(cause)));
        logFailure(reason);
        return false;
    }
    if (!out.commit()) {
        logFailure(out.errorString());
        return false;
    }
    return true;
}

}  // namespace tw
