#pragma once
// Writes the saved state: coalesced delayed saves, a synchronous flush, and a serial queue on its
// own thread that writes the file atomically.

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "content/saved.h"
#include "core/clock.h"

class QThread;

namespace tw {

class StateWriter : public QObject {
    Q_OBJECT
public:
    // A burst of saves within this delay gives one write at its end.
    static constexpr Ms kDelay{250};

    // Without a location nothing is ever written.
    explicit StateWriter(std::optional<QString> file, QObject* parent = nullptr);
    // Lets the queued writes finish, then stops the queue's thread.
    ~StateWriter() override;
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    const std::optional<QString>& file() const { return m_file; }

    // The owner's snapshot of everything to be saved; called on the main thread when a write is
    // handed to the queue. Without one nothing is written.
    void setSnapshot(std::function<Saved()> snapshot) { m_snapshot = std::move(snapshot); }

    // Asks for a write kDelay from the first save of a burst; later saves within it add nothing,
    // the snapshot is taken when the delay ends.
    void save();
    // Writes at once and returns when the file is written (after every write queued before).
    void flush();
    // Takes the snapshot and hands it to the queue; with `sync` waits until it is written.
    void write(bool sync);

    bool pending() const { return m_pending.has_value(); }

    // The queue's job: creates the folder, encodes and replaces the file atomically. On failure
    // logs "Tonwirbel: Speichern fehlgeschlagen: <reason>" and returns false.
    static bool writeFile(const QString& file, const Saved& state);

private:
    void delayEnded();

    std::optional<QString> m_file;
    std::function<Saved()> m_snapshot;
    std::optional<Clock::Id> m_pending;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;  // lives on m_thread; jobs are queued calls to it
};

}  // namespace tw
