#include "music/errors.h"

#include "music/texts.h"

namespace tw {

TimeoutError::TimeoutError() : MusicError(texts::kNoAnswer) {}

CancellationError::CancellationError() : MusicError(texts::kCancelled) {}

QString errorDescription(const std::exception_ptr& error)
{
    if (!error) return texts::kUnknownError;
    try {
        std::rethrow_exception(error);
    } catch (const MusicError& e) {
        return e.description();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? texts::kUnknownError : text;
    } catch (...) {
        return texts::kUnknownError;
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tw
