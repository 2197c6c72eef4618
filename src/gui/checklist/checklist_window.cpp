/*
 * Keeps one board and one top-level window per scope key and reuses both on later requests. The
 * opening calls build the key, find or create the board, load it and pass it to checklistShow,
 * which registers it and then raises the existing window or builds one. The key is spelled out in
 * several functions, and the spellings must agree, or one scope would end up with two boards.
 */
#include "gui/checklist/checklist_window.h"

#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_workspace.h"
#include "base/shell/zephle.h"
#include "gui/checklist/checklist_dialogs.h"
#include "gui/checklist/checklist_window_view.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/shown.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString checklistTitleTail = QStringLiteral(" \u00B7 Checklist");

// The window pointers are guarded: once a widget is destroyed its entry reads null, and the next
// checklistShow builds a new one. The board pointers are plain and are not deleted here, so a
// board outlasts its window.
struct ChecklistRegistry {
    QHash<QString, QPointer<QWidget>> windows;
    QHash<QString, ChecklistModel*> boards;
    QHash<QString, QMetaObject::Connection> titles;
};

ChecklistRegistry& checklistRegistry()
{
    // Created on first use and not deleted, so no registry destructor runs while the process is
    // shutting down.
    static ChecklistRegistry* r = new ChecklistRegistry;
    return *r;
}

ChecklistModel* checklistNewBoard()
{
    ChecklistModel::Deps deps;
    deps.engine = ChecklistRunner::Deps::process();
    deps.prompts = ChecklistDialogs::prompts();
    return new ChecklistModel(std::move(deps));
}

void checklistFront(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
}

// `title` serves only a window built here; one that already exists keeps its title, which follows
// the board's name.
void checklistShow(ChecklistModel* board, const QString& key, const QString& title)
{
    ChecklistRegistry& r = checklistRegistry();
    r.boards.insert(key, board);
    if (QWidget* w = r.windows.value(key)) {
        checklistFront(w);
        return;
    }
    auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                       | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    w->setObjectName(QStringLiteral("checklistWindow"));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    gui::Shown::setTitle(w, title);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new ChecklistWindowView(*board, {}, w));
    // The title follows the board's name; an empty name leaves it as it is.
    QPointer<QWidget> held(w);
    auto retitle = [held, board] {
        if (held && !board->name().isEmpty())
            gui::Shown::setTitle(held, board->name() + checklistTitleTail);
    };
    r.titles.insert(key, QObject::connect(board, &ChecklistModel::changed, w, retitle));
    // The board was loaded before the connection above existed, so a name it already has would go
    // unseen. This one call on the next event loop turn picks it up; w as context cancels it if
    // the window goes first.
    QTimer::singleShot(0, w, retitle);
    KeptWindow::place(w, QSize(1100, 620));
    r.windows.insert(key, w);
    checklistFront(w);
}

// A new board is not registered yet: the caller must hand it to checklistShow under the same key,
// or the next request creates another.
ChecklistModel* checklistBoardFor(const QString& key)
{
    ChecklistModel* b = checklistRegistry().boards.value(key);
    return b ? b : checklistNewBoard();
}

// Opens the board of a folder or a mission with every repository's rows.
void checklistOpenScope(const std::optional<QString>& repo, const std::optional<QString>& mission, const QString& name)
{
    // A mission wins over a folder: mission "alpha" gives "mission:alpha" even when a repo is
    // passed, and neither gives "repo:" with nothing after it.
    const QString key
        = mission ? QStringLiteral("mission:") + *mission : QStringLiteral("repo:") + repo.value_or(QString());
    ChecklistModel* board = checklistBoardFor(key);
    board->showAll = true;
    if (mission)
        board->load(std::nullopt, mission);
    else
        board->load(repo.value_or(QString()), std::nullopt);
    checklistShow(board, key, name + checklistTitleTail);
}

} // namespace

namespace ChecklistWindow {

void open(const ChecklistModel& model)
{
    checklistOpenScope(model.mission() ? std::nullopt : std::optional<QString>(model.repo().value_or(QString())),
                       model.mission(), model.name());
}

void open(const QString& repo) { checklistOpenScope(repo, std::nullopt, QString()); }

void open(const QString& mission, const QString& title)
{
    const QString key = QStringLiteral("mission:") + mission;
    ChecklistModel* board = checklistBoardFor(key);
    // showAll is left alone here, so a board keeps what an earlier checklistOpenScope set.
    board->load(std::nullopt, mission);
    checklistShow(board, key, title + checklistTitleTail);
}

std::optional<std::pair<QString, QString>> workspaceFolder() { return ChecklistWorkspace::first(Zephle::home()); }

void toggleWorkspace()
{
    const QString folder = ChecklistWorkspace::folder(Zephle::home(), Zephle::root());
    // The same key that checklistOpenScope builds for this folder, so the window found here is the
    // one it would show.
    QWidget* w = window(QStringLiteral("repo:") + folder);
    if (KeptWindow::inFront(w)) {
        w->close();
        return;
    }
    checklistOpenScope(folder, std::nullopt, QString());
}

QWidget* window(const QString& key) { return checklistRegistry().windows.value(key); }

ChecklistModel* board(const QString& key) { return checklistRegistry().boards.value(key); }

} // namespace ChecklistWindow
