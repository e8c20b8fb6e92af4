#pragma once
// The one central model: loads the content and the saved state, owns every service, runs the
// family game and keeps what the screens draw. Lives on the main thread for the whole process.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "content/gamestate.h"
#include "content/playedmemory.h"
#include "content/prefs.h"
#include "content/statewriter.h"
#include "content/track.h"
#include "engine/logic/guess.h"
#include "engine/logic/moves.h"
#include "engine/logic/unseededrandom.h"
#include "music/appledeck.h"
#include "music/musicservice.h"
#include "party/partygame.h"
#include "party/partyhost.h"
#include "update/updater.h"
#include "voice/listener.h"

namespace tw {

// Stand-ins for what a test cannot run for real; empty members take the platform's parts.
struct GameModelSeams {
    std::optional<Listener::Parts> listener;
    std::optional<Updater::Setup> updater;
    std::shared_ptr<AudioSystem> partyAudio;
    MusicAccess* access = nullptr;
    UnseededRandom random;  // game codes and song swaps
};

class GameModel : public QObject, public PartyHost {
    Q_OBJECT
    Q_PROPERTY(Area area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(bool inGame READ inGame WRITE setInGame NOTIFY inGameChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    Q_PROPERTY(QString toast READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool hasBeamer READ hasBeamer WRITE setHasBeamer NOTIFY hasBeamerChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(bool showSheetAnyway READ showSheetAnyway WRITE setShowSheetAnyway NOTIFY showSheetAnywayChanged)
    Q_PROPERTY(bool onStage READ onStage NOTIFY onStageChanged)

public:
    enum class Area { home, family, party };
    Q_ENUM(Area)

    using Seams = GameModelSeams;

    // Throws the error of the first quiz file that cannot be loaded.
    GameModel(const QString& resources, std::optional<QString> file, bool demo = false,
              const QUrl& updateSource = Updater::home(), Seams seams = {}, QObject* parent = nullptr);
    ~GameModel() override;

    // ---- owned services ----
    MusicService& music() { return *m_music; }
    AppleDeck& apple() { return *m_apple; }
    Updater& updater() { return *m_updater; }
    Listener& listener() { return *m_listener; }
    PartyGame& party() { return *m_party; }
    const Guess::Known& known() const { return m_known; }
    const std::map<QString, Quiz>& quizzes() const { return m_quizzes; }
    const std::optional<QString>& file() const { return m_writer->file(); }

    // ---- observed records: every write notifies ----
    const Prefs& prefs() const override { return m_prefs; }
    void setPrefs(const Prefs& prefs) override;
    const PlayedMemory& memory() const { return m_memory; }
    void setMemory(const PlayedMemory& memory);
    const std::optional<GameState>& game() const { return m_game; }
    void setGame(std::optional<GameState> game);

    // ---- observed values: only a real change notifies ----
    Area area() const { return m_area; }
    void setArea(Area a);
    bool inGame() const { return m_inGame; }
    void setInGame(bool on);
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool on);
    const std::optional<QString>& toast() const { return m_toast; }
    QString toastText() const { return m_toast.value_or(QString()); }
    void setToast(std::optional<QString> text);
    bool hasBeamer() const { return m_hasBeamer; }
    void setHasBeamer(bool on);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool on);
    bool showSheetAnyway() const { return m_showSheetAnyway; }
    void setShowSheetAnyway(bool on);

    // The shell's layout hook.
    std::function<void()> onLayout;

    bool onStage() const;

    // ---- derived ----
    // The running game's quiz while it is on screen, else the chosen one; null when none is loaded.
    const Quiz* quiz() const;
    std::vector<QString> names() const;
    void setNames(const std::vector<QString>& names);
    std::optional<Track> track() const;
    std::vector<Row> rows() const;
    bool isReferee() const;
    bool canPickPlayers() const;
    bool listening() const;
    bool musicIsFree() const;

    // ---- family game ----
    Q_INVOKABLE void start(bool partyOnly = false);
    Q_INVOKABLE void resume();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void endGame();
    Q_INVOKABLE void advance();
    Q_INVOKABLE void back();
    bool guess(const QString& text, const Row& row);
    void toggle(std::int64_t player, const Row& row);
    void updateListener();
    Q_INVOKABLE void listenNow();

    // ---- in-game commands ----
    Q_INVOKABLE void replaceSong();
    Q_INVOKABLE void skipRound();
    Q_INVOKABLE void addParty();
    void setMode(HostMode mode);
    Q_INVOKABLE void setListen(bool on);
    Q_INVOKABLE void setBeamer(bool on);
    void hint(const Row& row);
    std::optional<QString> hintText(const Row& row) const;
    bool hintShown(const Row& row) const;
    Q_INVOKABLE void say(const QString& text);
    Q_INVOKABLE void checkUpdate();

    // ---- saved state ----
    void save() override;
    void flush();
    // What a write puts into the file now.
    Saved snapshot() const;

    // Brings a saved game's song items back in line with the quiz content; none when it no
    // longer fits.
    static std::optional<GameState> repoint(GameState game, const std::map<QString, Quiz>& quizzes);

signals:
    void prefsChanged();
    void memoryChanged();
    void gameChanged();
    void areaChanged();
    void inGameChanged();
    void menuOpenChanged();
    void toastChanged();
    void hasBeamerChanged();
    void mirroredChanged();
    void showSheetAnywayChanged();
    void onStageChanged();

private:
    void enter();
    void changed();
    // Plays the current item's song and prepares the next, or stops when the item has none.
    void playCurrent();
    void releaseFocus();
    void preloadNext();
    std::set<QString> openRows() const;
    void spokenAnswer(const QString& text, bool clean);
    void cleanEnded();
    void catalogFound();
    void layout();
    const Quiz* quizNamed(const QString& id) const;
    const Quiz* gameQuiz() const;
    void gameEdited() { emit gameChanged(); }

    // Created in this order; the listener first, the party game last.
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<StateWriter> m_writer;
    std::unique_ptr<Updater> m_updater;
    std::map<QString, Quiz> m_quizzes;
    Guess::Known m_known;
    Prefs m_prefs;
    PlayedMemory m_memory;
    std::optional<GameState> m_game;
    std::unique_ptr<AppleDeck> m_apple;
    std::unique_ptr<Deck> m_sim;  // the simulated deck in demo mode
    std::unique_ptr<MusicService> m_music;
    std::unique_ptr<PartyGame> m_party;

    Area m_area = Area::home;
    bool m_inGame = false;
    bool m_menuOpen = false;
    std::optional<QString> m_toast;
    bool m_hasBeamer = false;
    bool m_mirrored = false;
    bool m_showSheetAnyway = false;
    UnseededRandom m_random;
};

}  // namespace tw
