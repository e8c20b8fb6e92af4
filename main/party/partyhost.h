#pragma once
// What the party game needs of the model that owns it: the party settings live in the
// model's preferences, and every change of them or of the party asks the model to save.

#include "content/prefs.h"

namespace tw {

class PartyHost {
public:
    virtual ~PartyHost() = default;
    virtual const Prefs& prefs() const = 0;
    // Replaces the preferences (observers are told on every write).
    virtual void setPrefs(const Prefs& prefs) = 0;
    // Schedules a write of the saved state.
    virtual void save() = 0;
};

}  // namespace tw
