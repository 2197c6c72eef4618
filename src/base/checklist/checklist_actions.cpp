/*
 * Builds the menus for one checklist row and for the ticked rows, as entries whose closures send
 * command words and flags to the model. The row's list decides which verbs are offered, and the
 * board's workspace and repositories decide whether "Give to" appears. Closures hold the row's id
 * and the prompts by value and the model by a guarded pointer, so an entry chosen after the board
 * is gone does nothing. Entries that need words pass through a prompt first and reach the model
 * only from its answer.
 */
#include "base/checklist/checklist_actions.h"

#include "base/checklist/checklist_model.h"

#include <QPointer>

namespace ChecklistActions {

// Built once on first use and kept, so the returned reference stays valid.
const QList<Estimate>& estimates()
{
    static const QList<Estimate> list{
        {QStringLiteral("15m"), QStringLiteral("15m")}, {QStringLiteral("30m"), QStringLiteral("30m")},
        {QStringLiteral("1h"), QStringLiteral("1h")},   {QStringLiteral("2h"), QStringLiteral("2h")},
        {QStringLiteral("4h"), QStringLiteral("4h")},   {QStringLiteral("1d"), QStringLiteral("8h")}};
    return list;
}

namespace {

using Send = std::function<void(const QStringList& extra)>;

ChecklistMenuEntry checklistEntry(const QString& label, std::function<void()> run)
{
    return {label, true, false, {}, std::move(run)};
}

// The submenu only chooses the extra flags; send decides the verb. "No estimate" sends an empty
// list, "1d" sends --estimate 8h.
ChecklistMenuEntry checklistEstimates(const QString& label, const Send& send)
{
    ChecklistMenuEntry menu{label, true, false, {}, {}};
    menu.children << checklistEntry(QStringLiteral("No estimate"), [send] { send({}); });
    menu.children << ChecklistMenuEntry::line();
    for (const Estimate& e : estimates()) {
        const QString value = e.value;
        menu.children << checklistEntry(e.label, [send, value] { send({QStringLiteral("--estimate"), value}); });
    }
    return menu;
}

} // namespace

QList<ChecklistMenuEntry> entries(ChecklistModel& board, const ChecklistItem& item)
{
    // Menus and prompts can outlive the board, so the model is checked again at the moment an
    // action runs.
    const QPointer<ChecklistModel> model(&board);
    const QString n = QString::number(item.id);
    const ChecklistPrompts prompts = board.prompts();
    auto act = [model](const QStringList& words, const QStringList& flags) {
        if (model)
            model->act(words, flags);
    };
    // Works in two stages: this call only fixes the title, verb and button and returns the closure
    // that later opens the prompt. The prompt's answer then calls act. An empty first text stops
    // the action, but an empty second one is still sent after --about.
    auto retitle = [act, prompts, item, n](const QString& title, const QString& verb, const QString& button) {
        return [act, prompts, item, n, title, verb, button] {
            prompts.ask2(title, item, button, [act, n, verb](std::optional<std::pair<QString, QString>> texts) {
                if (texts && !texts->first.isEmpty())
                    act({verb, n, texts->first}, {QStringLiteral("--about"), texts->second});
            });
        };
    };

    QList<ChecklistMenuEntry> menu;
    const QString& list = item.list;
    const bool accepted = list == QLatin1String("now") || list == QLatin1String("detours");
    if (list == QLatin1String("backlog")) {
        for (const QString& to : {QStringLiteral("now"), QStringLiteral("detours")}) {
            // Choosing "2h" under "Accept into Now" for row 12 gives the words accept 12 and the
            // flags --to now --estimate 2h; "No estimate" leaves just --to now.
            menu << checklistEstimates(
                to == QLatin1String("now") ? QStringLiteral("Accept into Now") : QStringLiteral("Accept into Detours"),
                [act, n, to](const QStringList& extra) {
                    act({QStringLiteral("accept"), n}, QStringList{QStringLiteral("--to"), to} + extra);
                });
        }
        menu << checklistEntry(QStringLiteral("Edit\u2026"),
                               retitle(QStringLiteral("Edit"), QStringLiteral("edit"), QStringLiteral("Save")));
        menu << checklistEstimates(QStringLiteral("Estimate"), [act, n](const QStringList& extra) {
            act({QStringLiteral("estimate"), n}, extra);
        });
    } else if (accepted) {
        // A row that already has a start time is not offered "Start" again.
        if (!item.started)
            menu << checklistEntry(QStringLiteral("Start"), [act, n] { act({QStringLiteral("start"), n}, {}); });
        menu << checklistEntry(QStringLiteral("Mark done"), [act, n] { act({QStringLiteral("done"), n}, {}); });
        // An accepted row is in one of two lists, so the only move offered is to the other one.
        const QString other = list == QLatin1String("now") ? QStringLiteral("detours") : QStringLiteral("now");
        menu << checklistEntry(other == QLatin1String("now") ? QStringLiteral("Move to Now")
                                                             : QStringLiteral("Move to Detours"),
                               [act, n, other] {
                                   act({QStringLiteral("move"), n}, {QStringLiteral("--to"), other});
                               });
        menu << checklistEntry(QStringLiteral("Reword\u2026"),
                               retitle(QStringLiteral("Reword"), QStringLiteral("reword"), QStringLiteral("Reword")));
        menu << checklistEstimates(QStringLiteral("Estimate"), [act, n](const QStringList& extra) {
            act({QStringLiteral("estimate"), n}, extra);
        });
    } else {
        // Every list other than backlog, now and detours ends up here, done and dropped among
        // them.
        menu << checklistEntry(QStringLiteral("Reopen"), [act, n] { act({QStringLiteral("reopen"), n}, {}); });
    }

    // Closed rows can be neither given to a repository nor dropped; adding a note stays open to
    // them.
    const bool closed = list == QLatin1String("done") || list == QLatin1String("dropped");
    if (board.workspace() && !board.repos().isEmpty() && !closed) {
        ChecklistMenuEntry give{QStringLiteral("Give to"), true, false, {}, {}};
        for (const QString& repo : board.repos()) {
            ChecklistMenuEntry e = checklistEntry(repo, [act, n, repo] {
                act({QStringLiteral("retag"), n}, {QStringLiteral("--for"), repo});
            });
            // The row's present repository stays visible but cannot be chosen. A row with no
            // repository differs from every name, so all are enabled.
            e.enabled = item.repo != repo;
            give.children << e;
        }
        menu << give;
    }
    menu << checklistEntry(QStringLiteral("Add a note\u2026"), [act, prompts, n] {
        prompts.ask(QStringLiteral("Add a note"), QString(), QStringLiteral("Add"),
                    [act, n](std::optional<QString> text) {
                        // A cancelled prompt gives none and a confirmed blank one an empty string;
                        // neither runs the verb.
                        if (text && !text->isEmpty())
                            act({QStringLiteral("note"), n, *text}, {});
                    });
    });
    if (!closed) {
        menu << ChecklistMenuEntry::line();
        menu << checklistEntry(QStringLiteral("Drop\u2026"), [act, prompts, n] {
            prompts.ask(QStringLiteral("Why drop it?"), QString(), QStringLiteral("Drop"),
                        [act, n](std::optional<QString> why) {
                            if (why && !why->isEmpty())
                                act({QStringLiteral("drop"), n}, {QStringLiteral("--why"), *why});
                        });
        });
    }
    return menu;
}

QString bulkCount(const ChecklistModel& board) { return QStringLiteral("%1 selected").arg(board.selection().size()); }

// The repositories and prompts are read when the bar is built, but the ticked rows only when an
// action runs, so ticks changed in between count.
QList<ChecklistMenuEntry> bulk(ChecklistModel& board)
{
    const QPointer<ChecklistModel> model(&board);
    const ChecklistPrompts prompts = board.prompts();
    auto many = [model](const QString& verb, const QStringList& flags) {
        if (!model)
            return;
        // Held in a local so that both iterators below come from the same set. A set has no fixed
        // order, so the order of the ids is not settled here.
        const QSet<qint64> ticked = model->selection();
        // The words are made per row and the flags are shared: dropping rows 4 and 7 gives drop 4
        // and drop 7, each with the same --why.
        model->actMany(
            QList<qint64>(ticked.cbegin(), ticked.cend()),
            [verb](const QString& id) {
                return QStringList{verb, id};
            },
            flags);
    };
    QList<ChecklistMenuEntry> bar;
    bar << checklistEntry(QStringLiteral("Accept into Now"), [many] {
        many(QStringLiteral("accept"), {QStringLiteral("--to"), QStringLiteral("now")});
    });
    bar << checklistEntry(QStringLiteral("Accept into Detours"), [many] {
        many(QStringLiteral("accept"), {QStringLiteral("--to"), QStringLiteral("detours")});
    });
    if (board.workspace() && !board.repos().isEmpty()) {
        // No repository is disabled here, unlike in the single row's menu, since the ticked rows
        // may belong to different ones.
        ChecklistMenuEntry give{QStringLiteral("Give to"), true, false, {}, {}};
        for (const QString& repo : board.repos())
            give.children << checklistEntry(repo, [many, repo] {
                many(QStringLiteral("retag"), {QStringLiteral("--for"), repo});
            });
        bar << give;
    }
    bar << checklistEntry(QStringLiteral("Drop\u2026"), [many, prompts] {
        // One reason is asked for and used for every row. The ticks are read after the answer, so
        // those in place when the prompt closes are the ones dropped.
        prompts.ask(QStringLiteral("Why drop them?"), QString(), QStringLiteral("Drop"),
                    [many](std::optional<QString> why) {
                        if (why && !why->isEmpty())
                            many(QStringLiteral("drop"), {QStringLiteral("--why"), *why});
                    });
    });
    // Changes only the selection and sends no verb.
    bar << checklistEntry(QStringLiteral("Clear"), [model] {
        if (model)
            model->setSelection({});
    });
    return bar;
}

} // namespace ChecklistActions
