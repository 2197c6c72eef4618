#pragma once
// The model behind the Claude commands window: the Claude app's menu commands, read live
// through the accessibility interface and pressed on the user's behalf, and Claude Code's
// commands, key actions and quick keys from the engine's "commands" document, which a refresh
// asks the engine to rebuild. A QObject on the GUI thread; `changed` tells the views to re-read.
//
// A load that fails keeps the lists of the last good one and says so in `problem`, so the
// window never shows old lists as if they had just been read.
#include "base/commands/code_action.h"
#include "base/commands/code_command.h"
#include "base/commands/menu_command.h"
#include "base/commands/quick_key.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/paste_deps.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <optional>

class CommandsModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The desktop (running apps, accessibility), the scheduler of the delayed press, the log.
        PasteDeps bridge;
        // The engine program, asked afresh at each run; none without an engine root.
        std::function<std::optional<QString>()> engine;
        std::function<QProcessEnvironment()> environment;
        // An engine run is stopped after this long, so a stuck one cannot keep "Refreshing…".
        qint64 engineLimitMs = 300'000;

        // The running app's (the paste route's, Zephle::program and Zephle::engineEnv), as
        // src/app/wiring/commands_wiring.cpp makes them.
        static Deps process();
    };

    explicit CommandsModel(Deps deps, QObject* parent = nullptr);

    // The published state.
    const QList<MenuCommand>& menus() const { return menus_; }
    bool claudeRunning() const { return claudeRunning_; }
    const QList<CodeCommand>& code() const { return code_; }
    const QList<CodeAction>& actions() const { return actions_; }
    const QList<QuickKey>& quick() const { return quick_; }
    bool refreshing() const { return refreshing_; }
    const QString& docNote() const { return docNote_; }
    // Why the last load or refresh did not give fresh lists ("helper commands failed"); empty
    // when it did.
    const QString& problem() const { return problem_; }
    // The same for the last refresh; cleared when the next one starts.
    const QString& refreshProblem() const { return refreshProblem_; }
    // What the Claude Code pages say about those two; empty without either.
    QString problemNote() const;
    const QString& search() const { return search_; }
    int tab() const { return tab_; }
    void setSearch(const QString& text);
    void setTab(int tab);

    // Reads the Claude app's menus into `menus`; blocks until the app has answered.
    void readMenus();
    // What the Claude app page says instead of rows: no app running, or an app without a menu
    // bar to read (a GTK app with a menu button in its window); empty when there are rows.
    QString menusNote() const;
    // The tab the window opens on: the Claude app's while its menus can be listed, else the
    // Claude Code commands, which always have content.
    void chooseOpeningTab();
    // Brings the Claude app forward and presses the item 0.25 s later; the outcome is logged.
    void run(const MenuCommand& command) const;
    // Reads the menus afresh and presses the first item of exactly this title: true when the
    // press is under way, false when no item has it or it is greyed out (both logged).
    static bool run(const Deps& deps, const QString& title);
    static bool run(const QString& title);
    // The same, saying why not in the words the user reads (no chat app set, the app not
    // running, no such item, greyed out); none when the press is under way.
    static std::optional<QString> tryRun(const Deps& deps, const QString& title);
    static std::optional<QString> tryRun(const QString& title);
    // The chat app the menus are read from, as the window names it.
    ChatAppWords::Named chatApp() const;

    // Runs the engine's "commands" and, when a whole document comes back, replaces the lists.
    void loadDoc();
    // Runs "commands refresh", then loads the document whatever came of it.
    void refreshFromDocs();

    static constexpr qint64 pressDelayMs = 250;

signals:
    void changed();

private:
    // One engine run: its standard output on a zero exit, else none with the reason.
    void zephle(const QStringList& args, std::function<void(std::optional<QByteArray>, QString why)> done);
    static void press(const Deps& deps, const MenuCommand& command);

    Deps deps_;
    QList<MenuCommand> menus_;
    bool claudeRunning_ = false;
    QList<CodeCommand> code_;
    QList<CodeAction> actions_;
    QList<QuickKey> quick_;
    bool refreshing_ = false;
    QString docNote_;
    QString problem_;
    QString refreshProblem_;
    QString search_;
    int tab_ = 0;
    QString appName_;
};
