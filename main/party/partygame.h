#pragma once
// The engine of the buzzer game: one turn per entry of the party list. Lives on the main
// thread for the life of the process; the model that owns it creates it last.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "content/party.h"
#include "voice/buzzmic.h"

namespace tw {

class PartyHost;
class AudioSystem;

class PartyGame : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
public:
    // The steps of one turn, in the order a turn goes through them.
    enum class Step {
        playing,
        answering,
        checking,
        solved,
        yearReady,
        yearAnswer,
        offer,
        countdown,
        karaoke,
        applause,
        done,
        final,
    };
    Q_ENUM(Step)

    // The model is not owned. A saved party is taken only when it can go on with these songs
    // and questions; otherwise there is no party.
    PartyGame(PartyHost* model, std::vector<PartyTrack> songs, std::vector<PartyQuestion> questions,
              std::optional<PartyState> saved, QObject* parent = nullptr);
    // The same on another capture system (tests); null means the platform's.
    PartyGame(PartyHost* model, std::vector<PartyTrack> songs, std::vector<PartyQuestion> questions,
              std::optional<PartyState> saved, std::shared_ptr<AudioSystem> audio,
              QObject* parent = nullptr);
    ~PartyGame() override;

    // True while the party screen is on stage.
    bool active() const { return m_active; }
    Step step() const { return m_step; }
    // The running or the last party.
    const std::optional<PartyState>& state() const { return m_state; }

    const std::vector<PartyTrack>& songs() const { return m_songs; }
    const std::vector<PartyQuestion>& questions() const { return m_questions; }
    // The song with this song key, or nullptr.
    const PartyTrack* song(const QString& key) const;
    // The question with this entry key ("?" + question text), or nullptr.
    const PartyQuestion* question(const QString& key) const;

    PartyHost* model() const { return m_model; }
    BuzzMic& mic() { return *m_mic; }

signals:
    void activeChanged();
    void stepChanged();
    // Told on every write of the party, also when nothing in it differs.
    void stateChanged();

protected:
    void setActive(bool on);
    void setStep(Step s);
    void setState(std::optional<PartyState> s);

private:
    bool canResume(const PartyState& saved) const;

    bool m_active = false;
    Step m_step = Step::playing;
    std::optional<PartyState> m_state;
    std::vector<PartyTrack> m_songs;
    std::vector<PartyQuestion> m_questions;
    std::map<QString, std::size_t> m_byKey;          // song key -> index into m_songs
    std::map<QString, std::size_t> m_questionByKey;  // "?" + text -> index into m_questions
    PartyHost* m_model = nullptr;
    std::unique_ptr<BuzzMic> m_mic;
};

}  // namespace tw
