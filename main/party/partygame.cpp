#include "party/partygame.h"

#include "party/partyhost.h"
#include "voice/audioinput.h"

namespace tw {

PartyGame::PartyGame(PartyHost* model, std::vector<PartyTrack> songs,
                     std::vector<PartyQuestion> questions, std::optional<PartyState> saved,
                     QObject* parent)
    : PartyGame(model, std::move(songs), std::move(questions), std::move(saved),
                AudioSystem::platform(), parent)
{
}

PartyGame::PartyGame(PartyHost* model, std::vector<PartyTrack> songs,
                     std::vector<PartyQuestion> questions, std::optional<PartyState> saved,
                     std::shared_ptr<AudioSystem> audio, QObject* parent)
    : QObject(parent),
      m_songs(std::move(songs)),
      m_questions(std::move(questions)),
      m_model(model),
      m_mic(std::make_unique<BuzzMic>(audio ? std::move(audio) : AudioSystem::platform()))
{
    // Of several songs or questions with one key the first counts.
    for (std::size_t k = 0; k < m_songs.size(); ++k) m_byKey.try_emplace(m_songs[k].key(), k);
    for (std::size_t k = 0; k < m_questions.size(); ++k)
        m_questionByKey.try_emplace(m_questions[k].key(), k);

    // A party that is over, points past its list or names an entry that is gone cannot go on.
    if (saved && canResume(*saved)) m_state = std::move(saved);
}

PartyGame::~PartyGame() = default;

bool PartyGame::canResume(const PartyState& saved) const
{
    if (saved.finished) return false;
    if (saved.i < 0 || saved.i >= static_cast<std::int64_t>(saved.songs.size())) return false;
    for (const auto& entry : saved.songs)
        if (!m_byKey.contains(entry.key) && !m_questionByKey.contains(entry.key)) return false;
    return true;
}

const PartyTrack* PartyGame::song(const QString& key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : &m_songs[it->second];
}

const PartyQuestion* PartyGame::question(const QString& key) const
{
    const auto it = m_questionByKey.find(key);
    return it == m_questionByKey.end() ? nullptr : &m_questions[it->second];
}

void PartyGame::setActive(bool on)
{
    if (on == m_active) return;
    m_active = on;
    emit activeChanged();
}

void PartyGame::setStep(Step s)
{
    if (s == m_step) return;
    m_step = s;
    emit stepChanged();
}

void PartyGame::setState(std::optional<PartyState> s)
{
    m_state = std::move(s);
    emit stateChanged();
}

}  // namespace tw
