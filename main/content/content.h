#pragma once
// Everything read from the content folder at start-up.

#include <map>
#include <set>
#include <vector>

#include <QString>

#include "content/party.h"
#include "content/track.h"

namespace tw {

struct Content {
    std::map<QString, Quiz> quizzes;  // "parents", "generations"
    std::vector<PartyTrack> partySongs;
    std::vector<PartyQuestion> partyQuestions;
    std::map<QString, QString> appleIds;
    std::set<QString> unavailable;

    // Loads the two quizzes in order (the first failure throws ContentError) and the side files,
    // which count as empty when missing or damaged.
    static Content load(const QString& folder);
};

}  // namespace tw
