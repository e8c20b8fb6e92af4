#include "content/content.h"

namespace tw {

Content Content::load(const QString& folder)
{
    Content c;
    for (const char* name : kQuizNames) {
        const QString n = QString::fromLatin1(name);
        c.quizzes.emplace(n, Quiz::load(n, folder));
    }
    c.partySongs = loadPartySongs(folder);
    c.partyQuestions = loadPartyQuestions(folder);
    c.appleIds = loadAppleIds(folder);
    c.unavailable = loadUnavailable(folder);
    return c;
}

}  // namespace tw
