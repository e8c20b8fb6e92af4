#pragma once
// Errors of the playback layer. Every failure carries a German description for the user.

#include <exception>

#include <QByteArray>
#include <QString>

#include "core/error.h"

namespace tw {

// The localised description is what the controller puts into its messages.
class MusicError : public Error {
public:
    using Error::Error;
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
