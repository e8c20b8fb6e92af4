#pragma once
// Errors of the playback layer. Every failure carries a German description for the user.

#include <exception>

#include <QByteArray>
#include <QString>

namespace tw {

class MusicError : public std::exception {
public:
    explicit MusicError(QString description);
    // The localised description that the controller puts into its messages.
    const QString& errorDescription() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// A time limit passed first ("Apple Music antwortet nicht.").
class TimeoutError : public MusicError {
public:
    TimeoutError();
};

// A superseded request; never shown to the user.
class CancellationError : public MusicError {
public:
    CancellationError();
};

// The description of any error that reached us as an exception.
QString errorDescription(const std::exception_ptr& error);
bool isCancellation(const std::exception_ptr& error);

}  // namespace tw
