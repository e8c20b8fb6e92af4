#include "engine/model/gamemodel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "content/content.h"
#include "engine/logic/freshplan.h"
#include "engine/logic/hints.h"
#include "engine/logic/planner.h"
#include "music/simdeck.h"

namespace tw {

namespace {

// The rows a spoken answer can solve, in this order.
const QString kListenable[] = {QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("y")};

constexpr double kCleanSeconds = 6;
constexpr Ms kFocusDelay{60};
constexpr Ms kToastTime{3000};

// Every space character (a no-break space too) and tabs; line breaks stay.
bool spaceOrTab(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimSpacesAndTabs(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && spaceOrTab(s[b])) ++b;
    while (e > b && spaceOrTab(s[e - 1])) --e;
    return s.mid(b, e - b);
}

}  // namespace

GameModel::GameModel(const QString& resources, std::optional<QString> file, bool demo, const QUrl& updateSource,
                     Seams seams, QObject* parent)
    : QObject(parent), m_random(seams.random ? seams.random : platformRandom())
{
    // 1-3: listener, write queue, updater.
    m_listener = seams.listener ? std::make_unique<Listener>(std::move(*seams.listener)) : std::make_unique<Listener>();
    m_writer = std::make_unique<StateWriter>(std::move(file));
    m_updater = seams.updater ? std::make_unique<Updater>(updateSource, std::move(*seams.updater))
                              : std::make_unique<Updater>(updateSource);

    // 4-8: the quizzes (the first failure ends construction), then the side files.
    Content content = Content::load(resources);
    for (auto& [id, quiz] : content.quizzes)
        for (Track& song : quiz.songs)
            if (content.unavailable.count(song.key())) song.x = 1;
    m_quizzes = std::move(content.quizzes);

    // 9: every song a player may name.
    std::vector<Track> all;
    for (const char* name : kQuizNames) {
        const Quiz& q = m_quizzes.at(QString::fromLatin1(name));
        all.insert(all.end(), q.songs.begin(), q.songs.end());
    }
    for (const PartyTrack& p : content.partySongs) all.push_back(p.track());
    m_known = Guess::Known(all);

    // 10-12: the saved state.
    Saved saved = Saved::read(m_writer->file());
    m_prefs = std::move(saved.prefs);
    // A quiz name from an edited state file that names no loaded quiz falls back to the default.
    if (!m_quizzes.count(m_prefs.quiz)) m_prefs.quiz = Prefs{}.quiz;
    m_memory = std::move(saved.memory);
    m_game = std::move(saved.game);

    // 13-16: the streaming deck with its catalogue ids.
    m_apple = std::make_unique<AppleDeck>();
    std::map<QString, QString> ids = std::move(content.appleIds);
    for (const PartyTrack& p : content.partySongs)
        if (!p.id.isEmpty()) ids[p.track().key()] = p.id;
    std::map<QString, QString> found;
    for (auto& [key, id] : saved.resolved) {
        auto it = ids.find(key);
        if (it == ids.end() || it->second != id) found.emplace(key, id);
    }
    m_apple->setIds(std::move(ids));
    m_apple->adopt(std::move(found));

    // 17: the playback controller.
    Deck* deck = m_apple.get();
    if (demo) {
        m_sim = std::make_unique<SimDeck>();
        deck = m_sim.get();
    }
    m_music = std::make_unique<MusicService>(*deck, demo, seams.access);

    // 18: a saved game follows the current content, or goes.
    if (m_game) m_game = repoint(std::move(*m_game), m_quizzes);

    // 19: the listener's callbacks hold the model weakly.
    QPointer<GameModel> weak(this);
    m_listener->onText = [weak](const QString& text, bool clean) {
        if (weak) weak->spokenAnswer(text, clean);
    };
    m_listener->onCleanEnd = [weak] {
        if (weak) weak->cleanEnded();
    };

    // 20: the party game, last of the owned objects.
    m_party = seams.partyAudio
                  ? std::make_unique<PartyGame>(this, content.partySongs, content.partyQuestions, saved.party,
                                                seams.partyAudio)
                  : std::make_unique<PartyGame>(this, content.partySongs, content.partyQuestions, saved.party);
    connect(m_party.get(), &PartyGame::activeChanged, this, &GameModel::onStageChanged);

    // 21: ids found by search reach the state file.
    m_apple->setOnFound([weak] {
        if (weak) weak->catalogFound();
    });

    m_writer->setSnapshot([this] { return snapshot(); });
}

GameModel::~GameModel()
{
    // The party game refers back to the model; it goes first.
    m_party.reset();
}

// ---- records and values ----

void GameModel::setPrefs(const Prefs& prefs)
{
    m_prefs = prefs;
    emit prefsChanged();
}

void GameModel::setMemory(const PlayedMemory& memory)
{
    m_memory = memory;
    emit memoryChanged();
}

void GameModel::setGame(std::optional<GameState> game)
{
    m_game = std::move(game);
    emit gameChanged();
}

#define TW_CHANGE_ONLY(member, value, signal) \
    if (member == value) return;              \
    member = value;                           \
    emit signal();

void GameModel::setArea(Area a) { TW_CHANGE_ONLY(m_area, a, areaChanged) }
void GameModel::setInGame(bool on)
{
    if (m_inGame == on) return;
    m_inGame = on;
    emit inGameChanged();
    emit onStageChanged();
}
void GameModel::setMenuOpen(bool on) { TW_CHANGE_ONLY(m_menuOpen, on, menuOpenChanged) }
void GameModel::setToast(std::optional<QString> text) { TW_CHANGE_ONLY(m_toast, text, toastChanged) }
void GameModel::setHasBeamer(bool on) { TW_CHANGE_ONLY(m_hasBeamer, on, hasBeamerChanged) }
void GameModel::setMirrored(bool on) { TW_CHANGE_ONLY(m_mirrored, on, mirroredChanged) }
void GameModel::setShowSheetAnyway(bool on) { TW_CHANGE_ONLY(m_showSheetAnyway, on, showSheetAnywayChanged) }

#undef TW_CHANGE_ONLY

bool GameModel::onStage() const { return m_inGame || (m_party && m_party->active()); }

// ---- derived ----

const Quiz* GameModel::quizNamed(const QString& id) const
{
    auto it = m_quizzes.find(id);
    return it == m_quizzes.end() ? nullptr : &it->second;
}

const Quiz* GameModel::gameQuiz() const { return m_game ? quizNamed(m_game->quiz) : nullptr; }

const Quiz* GameModel::quiz() const
{
    if (m_inGame && m_game) return gameQuiz();
    return quizNamed(m_prefs.quiz);
}

std::vector<QString> GameModel::names() const
{
    auto it = m_prefs.names.find(m_prefs.quiz);
    if (it != m_prefs.names.end()) return it->second;
    const Quiz* q = quizNamed(m_prefs.quiz);
    return q ? q->defaultNames : std::vector<QString>{};
}

void GameModel::setNames(const std::vector<QString>& names)
{
    m_prefs.names[m_prefs.quiz] = names;
    emit prefsChanged();
    save();
}

std::optional<Track> GameModel::track() const
{
    if (!m_game) return std::nullopt;
    const auto item = m_game->item();
    const Quiz* q = gameQuiz();
    if (!item || !item->isSong() || !q || item->index < 0 ||
        item->index >= static_cast<std::int64_t>(q->songs.size()))
        return std::nullopt;
    return q->songs[static_cast<std::size_t>(item->index)];
}

std::vector<Row> GameModel::rows() const
{
    const Quiz* q = gameQuiz();
    return (m_game && q) ? m_game->currentRows(*q) : std::vector<Row>{};
}

bool GameModel::isReferee() const { return m_game && m_game->mode == HostMode::referee; }

bool GameModel::canPickPlayers() const
{
    if (!m_game) return false;
    if (m_game->phase == Phase::reveal) return true;
    const auto item = m_game->item();
    return m_game->phase == Phase::song && item && item->isSong();
}

bool GameModel::listening() const
{
    return m_listener->available() && m_prefs.listen.value_or(false) && m_game && m_game->mode == HostMode::play;
}

std::set<QString> GameModel::openRows() const
{
    std::set<QString> open;
    if (!m_game) return open;
    const auto item = m_game->item();
    if (!item) return open;
    for (const QString& id : kListenable)
        if (!m_game->isSolved(*item, id)) open.insert(id);
    return open;
}

bool GameModel::musicIsFree() const
{
    if (m_inGame) return !m_listener->clean();
    if (m_party && m_party->active()) {
        switch (m_party->step()) {
        case PartyGame::Step::playing:
        case PartyGame::Step::solved:
        case PartyGame::Step::karaoke:
        case PartyGame::Step::done:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// ---- family game ----

void GameModel::start(bool partyOnly)
{
    const Quiz* q = quizNamed(m_prefs.quiz);
    if (!q) return;

    std::vector<QString> players = names();
    for (std::size_t k = 0; k < players.size(); ++k) {
        const QString name = trimSpacesAndTabs(players[k]);
        players[k] = name.isEmpty() ? QStringLiteral("Spieler %1").arg(k + 1) : name;
    }

    FreshPlan fresh = freshPlan(m_memory, *q, m_prefs.length, 120, m_random);
    std::vector<PlanRound> plan = std::move(fresh.plan);
    if (partyOnly) {
        auto round = Planner::party(*q, fresh.code, m_memory.recency(*q));
        if (!round) return;
        plan = {std::move(*round)};
    }

    m_memory.game += 1;
    emit memoryChanged();

    GameState g;
    g.quiz = m_prefs.quiz;
    g.code = fresh.code;
    g.players = std::move(players);
    g.mode = m_prefs.mode;
    g.plan = std::move(plan);
    g.partyOnly = partyOnly;
    setGame(std::move(g));
    enter();
}

void GameModel::enter()
{
    setArea(Area::family);
    setInGame(true);
    setMenuOpen(false);
    setShowSheetAnyway(false);
    save();
    layout();
    m_music->refreshAccess(true);  // runs on; nobody waits for it
}

void GameModel::resume()
{
    if (!m_game) return;
    enter();
    if (m_game->phase != Phase::song) return;
    playCurrent();
    updateListener();
}

void GameModel::leave()
{
    m_music->stop();
    m_listener->releaseLater();
    setInGame(false);
    setMenuOpen(false);
    updateListener();
    save();
    layout();
}

void GameModel::endGame()
{
    setGame(std::nullopt);
    leave();
}

void GameModel::advance()
{
    if (!m_game || !m_inGame || m_menuOpen) return;
    if (m_game->phase == Phase::final) {
        setGame(std::nullopt);
        leave();
        return;
    }
    GameState copy = *m_game;
    if (auto index = tw::advance(copy)) {
        const Quiz* q = gameQuiz();
        if (q && *index >= 0 && *index < static_cast<std::int64_t>(q->songs.size())) {
            m_memory.mark(q->songs[static_cast<std::size_t>(*index)]);
            emit memoryChanged();
        }
    }
    setGame(std::move(copy));
    releaseFocus();
    changed();
}

void GameModel::back()
{
    if (!m_game || !m_inGame || m_menuOpen) return;
    const auto before = m_game->item();
    GameState copy = *m_game;
    tw::back(copy);
    setGame(std::move(copy));
    const auto after = m_game->item();
    const bool same = (before && after) ? before->id == after->id : (!before && !after);
    if (same) {
        if (m_game->phase == Phase::song && after && after->isSong() &&
            m_music->playback().kind == MusicService::idle) {
            playCurrent();
        }
    } else {
        m_music->stop();
    }
    save();
    updateListener();
}

void GameModel::playCurrent()
{
    if (auto t = track()) {
        m_music->play(*t);
        preloadNext();
    } else {
        m_music->stop();
    }
}

void GameModel::changed()
{
    if (!m_game) {
        updateListener();
        return;
    }
    switch (m_game->phase) {
    case Phase::round:
    case Phase::standings:
    case Phase::final:
        m_music->stop();
        preloadNext();
        break;
    case Phase::song:
        playCurrent();
        break;
    case Phase::reveal:
        if (const auto item = m_game->item(); item && item->isSong()) preloadNext();
        break;
    }
    save();
    updateListener();
}

void GameModel::releaseFocus()
{
    // Takes the keyboard away from the game window's text fields, so Return steps the game.
    clock().after(kFocusDelay, [] {
        if (auto* w = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow())) {
            if (QQuickItem* focused = w->activeFocusItem()) focused->setFocus(false);
            if (QQuickItem* root = w->contentItem()) root->forceActiveFocus();
        }
    });
}

void GameModel::preloadNext()
{
    if (!m_game) return;
    const auto round = m_game->round();
    const Quiz* q = gameQuiz();
    if (!round || !q) return;
    std::size_t from = 0;
    if (m_game->phase != Phase::round && m_game->phase != Phase::standings)
        from = static_cast<std::size_t>(std::max<std::int64_t>(0, m_game->i + 1));
    for (std::size_t k = from; k < round->items.size(); ++k) {
        const PlanItem& item = round->items[k];
        if (!item.isSong()) continue;
        if (item.index >= 0 && item.index < static_cast<std::int64_t>(q->songs.size()))
            m_music->preload(q->songs[static_cast<std::size_t>(item.index)]);
        return;
    }
}

bool GameModel::guess(const QString& text, const Row& row)
{
    if (!m_game) return false;
    if (m_game->phase != Phase::song || m_game->mode != HostMode::play) return false;
    const auto t = track();
    const Quiz* q = gameQuiz();
    if (!t || !q) return false;
    if (!Guess::isRight(text, row.id, *t, q->yearTol, m_known)) return false;
    m_game->solve(row);
    gameEdited();
    save();
    updateListener();
    return true;
}

void GameModel::toggle(std::int64_t player, const Row& row)
{
    if (!canPickPlayers()) return;
    m_game->toggle(player, row);
    gameEdited();
    save();
}

void GameModel::updateListener()
{
    const auto item = m_game ? m_game->item() : std::nullopt;
    if (m_inGame && listening() && m_game && m_game->phase == Phase::song && item && item->isSong() &&
        !openRows().empty()) {
        m_listener->start();
    } else {
        m_listener->endClean();
        m_listener->stop();
    }
}

void GameModel::listenNow()
{
    if (m_listener->state().kind != Listener::StateCase::on || m_listener->clean()) return;
    m_music->pauseForListening();
    m_listener->listenClean(kCleanSeconds);
}

void GameModel::spokenAnswer(const QString& text, bool clean)
{
    if (!listening()) return;
    if (!m_game || m_game->phase != Phase::song) return;
    const auto t = track();
    const Quiz* q = gameQuiz();
    if (!t || !q) return;
    std::set<QString> ids = openRows();
    if (!clean && !m_prefs.listenTitle.value_or(true)) ids.erase(QStringLiteral("t"));
    const std::set<QString> heard = Guess::heard(text, ids, *t, q->yearTol, m_known, clean, false);
    if (heard.empty()) return;
    for (const Row& row : rows()) {
        if (!heard.count(row.id)) continue;
        m_game->solve(row);
        gameEdited();
    }
    save();
    if (clean) m_listener->endClean();
    updateListener();
}

void GameModel::cleanEnded() { m_music->resumeAfterListening(); }

void GameModel::catalogFound() { save(); }

// ---- in-game commands ----

void GameModel::replaceSong()
{
    if (!m_game || !m_inGame || m_game->phase != Phase::song) return;
    const auto item = m_game->item();
    const Quiz* q = gameQuiz();
    if (!item || !item->isSong() || !q) return;
    replaceCurrent(*m_game, *q, m_memory, m_random);
    gameEdited();
    setMenuOpen(false);
    m_listener->stop();
    playCurrent();
    updateListener();
    save();
}

void GameModel::skipRound()
{
    if (!m_game || m_game->phase == Phase::final) return;
    GameState copy = *m_game;
    endRound(copy);
    setGame(std::move(copy));
    setMenuOpen(false);
    changed();
}

void GameModel::addParty()
{
    if (!m_game) return;
    const Quiz* q = gameQuiz();
    if (!q) return;
    GameState copy = *m_game;
    const PartyInsert result = tw::addParty(copy, *q, m_memory);
    setGame(std::move(copy));
    setMenuOpen(false);
    switch (result) {
    case PartyInsert::now:
        m_music->stop();
        updateListener();
        break;
    case PartyInsert::next:
        say(QStringLiteral("Stimmungsrunde kommt direkt nach diesem Song"));
        break;
    case PartyInsert::none:
        say(QStringLiteral("Alle Songs der Stimmungsrunde liefen schon"));
        break;
    }
    save();
}

void GameModel::setMode(HostMode mode)
{
    m_prefs.mode = mode;
    emit prefsChanged();
    if (m_game) {
        m_game->mode = mode;
        gameEdited();
    }
    setShowSheetAnyway(false);
    save();
    updateListener();
    layout();
}

void GameModel::setListen(bool on)
{
    m_prefs.listen = on;
    emit prefsChanged();
    save();
    updateListener();
}

void GameModel::setBeamer(bool on)
{
    m_prefs.useBeamer = on;
    emit prefsChanged();
    save();
    layout();
}

void GameModel::hint(const Row& row)
{
    if (!m_game) return;
    const auto item = m_game->item();
    if (!item) return;
    m_game->hints[item->id].insert(row.id);
    gameEdited();
    save();
}

std::optional<QString> GameModel::hintText(const Row& row) const
{
    const auto t = track();
    if (!t) return std::nullopt;
    return Hints::hint(row, t->y);
}

bool GameModel::hintShown(const Row& row) const
{
    if (!m_game) return false;
    const auto item = m_game->item();
    if (!item) return false;
    auto it = m_game->hints.find(item->id);
    return it != m_game->hints.end() && it->second.count(row.id) > 0;
}

void GameModel::say(const QString& text)
{
    setToast(text);
    clock().after(
        kToastTime,
        [this, text] {
            if (m_toast == text) setToast(std::nullopt);
        },
        this);
}

void GameModel::checkUpdate()
{
    [](GameModel* self) -> QCoro::Task<> {
        QPointer<GameModel> model(self);
        const Updater::Outcome outcome = co_await self->m_updater->check();
        if (!model) co_return;
        switch (outcome) {
        case Updater::Outcome::current:
            model->say(QStringLiteral("Version ") + model->m_updater->version() + QStringLiteral(" ist aktuell"));
            break;
        case Updater::Outcome::available:
            if (model->m_inGame || model->m_party->active())
                model->say(QStringLiteral("Ein Update ist da. Es wartet auf dem Startbildschirm."));
            else
                model->setArea(Area::home);
            break;
        case Updater::Outcome::offline:
            model->say(QStringLiteral("Der Update-Server ist gerade nicht erreichbar"));
            break;
        }
    }(this);
}

// ---- saved state ----

void GameModel::save() { m_writer->save(); }

void GameModel::flush() { m_writer->flush(); }

Saved GameModel::snapshot() const
{
    Saved s;
    s.prefs = m_prefs;
    s.memory = m_memory;
    s.game = m_game;
    s.resolved = m_apple->found();
    if (m_party) s.party = m_party->state();
    return s;
}

void GameModel::layout()
{
    if (onLayout) onLayout();
}

std::optional<GameState> GameModel::repoint(GameState game, const std::map<QString, Quiz>& quizzes)
{
    auto qi = quizzes.find(game.quiz);
    if (qi == quizzes.end()) return std::nullopt;
    const Quiz& quiz = qi->second;
    const auto songCount = static_cast<std::int64_t>(quiz.songs.size());

    std::map<QString, std::int64_t> byKey;
    for (std::int64_t k = 0; k < songCount; ++k) byKey.emplace(quiz.songs[static_cast<std::size_t>(k)].key(), k);

    for (PlanRound& round : game.plan) {
        for (PlanItem& item : round.items) {
            if (!item.key) continue;
            const bool inside = item.index >= 0 && item.index < songCount;
            if (inside && quiz.songs[static_cast<std::size_t>(item.index)].key() == *item.key) continue;
            if (auto it = byKey.find(*item.key); it != byKey.end()) {
                item.index = it->second;
            } else if (inside && !quiz.songs[static_cast<std::size_t>(item.index)].banned()) {
                item.key = quiz.songs[static_cast<std::size_t>(item.index)].key();
            } else {
                item.index = -1;
            }
        }
    }

    const auto rounds = static_cast<std::int64_t>(game.plan.size());
    if (game.r < 0 || game.r >= rounds) return std::nullopt;
    const auto items = static_cast<std::int64_t>(game.plan[static_cast<std::size_t>(game.r)].items.size());
    // A round without items is shown with i at 0 (its title card or the standings before it).
    if (game.i < 0 || (game.i >= items && !(items == 0 && game.i == 0))) return std::nullopt;
    for (const PlanRound& round : game.plan) {
        for (const PlanItem& item : round.items) {
            const std::int64_t limit =
                item.isSong() ? songCount : static_cast<std::int64_t>(quiz.trivia.size());
            if (item.index < 0 || item.index >= limit) return std::nullopt;
        }
    }
    return game;
}

}  // namespace tw
