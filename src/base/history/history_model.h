#pragma once
// The history window's one state: the sessions and turns the engine lists, the user's pins and
// folders, the choices over the list and the find in a session's turns. A QObject on the GUI
// thread; `changed` tells the views to re-read. The derived lists are computed afresh on every
// read.
//
// Engine answers arrive in any order. Each load carries a generation: an answer of an older
// load never replaces what a newer one gave, and `loading` ends with the newest load's history
// answer, also when the engine could not start or was stopped at its limit. A turns answer is
// applied only while its session is still the one asked for, and only the newest request's.
#include "base/history/history_folder.h"
#include "base/history/history_session.h"
#include "base/history/history_turn.h"
#include "base/history/kept_file.h"
#include "base/history/pinned_turn.h"
#include "base/history/session_filters.h"
#include "base/history/session_group.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace foundation {
class Clock;
}
namespace platform {
class Defaults;
}

class HistoryModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The engine program, asked afresh at each run; none without an engine root.
        std::function<std::optional<QString>()> engine;
        std::function<QProcessEnvironment()> environment;
        // Where a data-home entry ("history/pins.json") is read and written.
        std::function<QString(const QString&)> dataFile;
        platform::Defaults* defaults = nullptr;
        const foundation::Clock* clock = nullptr;
        std::function<void(const QString&)> log;
        // An engine run is stopped after this long, so a stuck one cannot keep "Reading…".
        qint64 engineLimitMs = 300'000;

        // The running app's (the installed desktop's defaults, Zephle's data home and engine, the
        // log), as src/app/wiring/history_wiring.cpp makes them.
        static Deps process();
    };

    explicit HistoryModel(Deps deps, QObject* parent = nullptr);

    // --- Loading through the engine.
    // Re-reads the pins and folders files, then asks the engine for the app's sidebar choices,
    // the other accounts and the sessions.
    void load();
    bool loading() const { return loading_; }
    const QList<HistorySession>& sessions() const { return sessions_; }
    const std::optional<HistorySession>& selected() const { return selected_; }
    // Every assignment asks for the session's turns, also of the same session again.
    void setSelected(const std::optional<HistorySession>& session);
    // Newest first: the reverse of the engine's order.
    const QList<HistoryTurn>& turns() const { return turns_; }
    const std::optional<HistoryTurn>& turn() const { return turn_; }
    void setTurn(const std::optional<HistoryTurn>& turn);
    const std::optional<QString>& turnTag() const { return turnTag_; }
    void setTurnTag(const std::optional<QString>& tag);
    qint64 otherAccount() const { return otherAccount_; }
    // The moment the lists are told against (relative times, date headings).
    QDateTime now() const;

    // --- Plain view state.
    const std::optional<QString>& dropTarget() const { return dropTarget_; }
    void setDropTarget(const std::optional<QString>& target);
    bool showPinnedTurns() const { return showPinnedTurns_; }
    void setShowPinnedTurns(bool on);
    const std::optional<PinnedTurn>& pinnedPick() const { return pinnedPick_; }
    void setPinnedPick(const std::optional<PinnedTurn>& pick);
    int tab() const { return tab_; }
    void setTab(int tab);
    const std::optional<QString>& pickedImage() const { return pickedImage_; }
    void setPickedImage(const std::optional<QString>& path);
    // Whether the window shows the sessions column; set from "history.sessionsOpen" each time
    // the window comes up from hidden, and by the sessions toggle.
    bool sessionsShown() const { return sessionsShown_; }
    void setSessionsShown(bool on);
    // The kept choice the window opens with: true unless "history.sessionsOpen" holds false.
    bool sessionsOpenSetting() const;

    // --- Selections as the lists see them.
    // The sidebar's selection: "pinned-turns" while the pinned answers show, else the selected
    // session's id.
    std::optional<QString> sidebarTag() const;
    // The sidebar's choice: "pinned-turns" shows the pinned answers (the first one picked) and
    // keeps the session; any other value selects the loaded session of that id, or none, and
    // asks for its turns.
    void selectSidebar(const std::optional<QString>& tag);
    // The turn list's selection: the picked row's tag when it is the "pin:" copy of the shown
    // turn, else the shown turn's id.
    std::optional<QString> turnListTag() const;
    // A row of the turn list picked by its tag ("pin:<id>" or "<id>"), or the selection cleared.
    void selectTurnRow(const std::optional<QString>& tag);
    // A row of the pinned answers picked by its id, or the selection cleared.
    void selectPinned(const std::optional<QString>& id);
    // The pictures of the loaded turns, in turn order, each with its turn.
    QList<std::pair<QString, HistoryTurn>> pictures() const;
    // Shows the turn that holds the picture (the first one, when several do).
    void showTurnOf(const QString& picture);
    // The filter menu's "Clear filters": the status, the switch, the grouping and the order back
    // to their defaults; the search stays.
    void clearFilters();

    // --- Choices over the list; the kept ones are written to their setting at every set.
    const SessionFilters& filters() const { return filters_; }
    void setSearch(const QString& text);
    void setShowRuns(bool on);
    void setStatus(const QString& status);
    void setNotInApp(bool on);
    void setGroupBy(const QString& value);
    void setSortBy(const QString& value);
    void setAppGroup(const std::optional<QString>& value);
    void setAppSort(const std::optional<QString>& value);
    const QSet<QString>& collapsed() const { return collapsed_; }
    void setCollapsed(const QSet<QString>& ids);

    // --- Derived lists.
    QList<HistorySession> shown() const;
    QList<SessionGroup> groups() const;
    QList<HistorySession> sessionsIn(const HistoryFolder& folder) const;
    QString group() const;
    QString sort() const;
    bool filtered() const;

    // --- Pins.
    const QStringList& pinnedSessions() const { return pinnedSessions_; }
    const QList<PinnedTurn>& pinnedTurns() const { return pinnedTurns_; }
    void togglePin(const HistorySession& session);
    // Pins or unpins a turn of the selected session; nothing without a selection.
    void togglePin(const HistoryTurn& turn);
    bool isPinned(const HistoryTurn& turn) const;
    // Also lets go of the picked pinned answer when it is this one.
    void unpin(const PinnedTurn& pin);
    QList<HistorySession> pinnedShown() const;
    QList<HistoryTurn> pinnedHere() const;

    // --- Folders.
    const QList<HistoryFolder>& folders() const { return folders_; }
    const QHash<QString, QString>& inFolder() const { return inFolder_; }
    // Makes a folder of that name and gives its id.
    QString newFolder(const QString& name);
    // Renames the folder equal to `folder` (same id and name); nothing when there is none.
    void rename(const HistoryFolder& folder, const QString& name);
    void deleteFolder(const HistoryFolder& folder);
    // Files the sessions in the folder, or takes them out of any without one. Only sessions of
    // the loaded list are filed: a dropped text that names no session is left out.
    void move(const QStringList& ids, const std::optional<QString>& folderId);
    std::optional<HistoryFolder> folderOf(const HistorySession& session) const;
    // Sessions dropped on a group heading leave their folders.
    void unfile(const QStringList& ids);
    // The name typed into the folder prompt, without spaces and tabs at its ends; none when
    // nothing is left.
    static std::optional<QString> typedName(const QString& text);

    // --- Find in the selected session's turns.
    const QString& find() const { return find_; }
    // Starts the search over: no current match, then the first match when the text is not empty.
    void setFind(const QString& text);
    int findIndex() const { return findIndex_; }
    QList<HistoryTurn> matches() const;
    // Moves to the next (+1) or previous (-1) match, wrapping, and selects it.
    void nextMatch(int step);
    // The find bar's counter: "None", or "<position> of <count>".
    QString findCounter() const;

signals:
    void changed();

private:
    using Answer = std::function<void(bool ran, const QByteArray& out)>;
    void run(const QStringList& args, Answer done);
    void loadTurns();
    void restartFind();
    void stepFind(int step);
    void pinsChanged();
    void readPins();
    void readFolders();
    void savePins();
    void saveFolders();
    KeptFile& pinsFile();
    KeptFile& foldersFile();
    void applySidebar(const QByteArray& out);
    void applyAccounts(const QByteArray& out);
    void applyHistory(const QByteArray& out);
    void say(const QString& line) const;

    Deps deps_;
    std::optional<KeptFile> pinsFile_, foldersFile_;

    QList<HistoryFolder> folders_;
    QHash<QString, QString> inFolder_;
    std::optional<QString> dropTarget_;
    QSet<QString> collapsed_;
    QStringList pinnedSessions_;
    QList<PinnedTurn> pinnedTurns_;
    QSet<QString> pinnedIds_;
    bool showPinnedTurns_ = false;
    std::optional<PinnedTurn> pinnedPick_;
    QList<HistorySession> sessions_;
    std::optional<HistorySession> selected_;
    QList<HistoryTurn> turns_;
    std::optional<HistoryTurn> turn_;
    std::optional<QString> turnTag_;
    QString find_;
    // The turns that hold the find text, kept with the turns and the text they were found for.
    QList<qsizetype> findHits_;
    int findIndex_ = -1;
    int tab_ = 0;
    std::optional<QString> pickedImage_;
    SessionFilters filters_;
    qint64 otherAccount_ = 0;
    bool loading_ = false;
    bool sessionsShown_ = true;

    // The newest load, and per answer kind the load whose answer was applied last.
    quint64 loadGeneration_ = 0;
    quint64 sidebarApplied_ = 0, accountsApplied_ = 0, historyApplied_ = 0;
    quint64 turnsGeneration_ = 0;
};
