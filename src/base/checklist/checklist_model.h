#pragma once
// The state behind one checklist window: one scope's rows as the engine last showed them, the
// repository filter, the picked row, the ticked rows and the idea field, with every operation
// that reads or changes the board. Each change is one engine verb followed by a reload of the
// whole board; the app never touches the store itself.
//
// A load that comes back after a newer one was started is dropped, so overlapping reloads
// never put older rows over newer ones. A show that fails or cannot be read keeps the rows of
// the last good one and says why in `problem`, so a broken answer never looks like an empty board.
#include "base/checklist/checklist_item.h"
#include "base/checklist/checklist_prompts.h"
#include "base/checklist/checklist_runner.h"
#include "base/foundation/offload.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ChecklistModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        ChecklistRunner::Deps engine;
        ChecklistPrompts prompts;
        // Where a show's answer is read and decoded: a board of thousands of rows takes longer
        // than a frame, so not on the GUI thread. The global thread pool when empty.
        foundation::Offload offload;
    };

    explicit ChecklistModel(Deps deps, QObject* parent = nullptr);

    // The lists in their fixed order: the sort order of rows and of the header's counts.
    static const QStringList& lists();
    // A list's place in that order; 9 for any other list.
    static int rank(const QString& list);

    // The prompts the row actions ask through.
    const ChecklistPrompts& prompts() const { return deps_.prompts; }

    // Published state; `changed` says it moved.
    const QList<ChecklistItem>& everything() const { return everything_; }
    const QString& name() const { return name_; }
    std::optional<qint64> picked() const { return picked_; }
    const QSet<qint64>& selection() const { return selection_; }
    const std::optional<QString>& workspace() const { return workspace_; }
    const std::optional<QString>& repoTag() const { return repoTag_; }
    const QStringList& repos() const { return repos_; }
    const std::optional<QString>& filter() const { return filter_; }
    const QString& idea() const { return idea_; }
    // Why the last show gave no fresh rows; empty when it did.
    const QString& problem() const { return problem_; }

    void setPicked(std::optional<qint64> id);
    // Exactly one ticked row is also the picked one; none or several pick nothing.
    void setSelection(const QSet<qint64>& ids);
    void setFilter(const std::optional<QString>& repo);
    void setIdea(const QString& text);

    // When set before the first load, that load leaves the filter alone.
    bool showAll = false;
    const std::optional<QString>& repo() const { return repo_; }
    const std::optional<QString>& mission() const { return mission_; }

    // Derived: the rows the filter lets through (in the engine's order), the same in list order,
    // and the picked row when it is visible.
    const QList<ChecklistItem>& items() const { return items_; }
    const QList<ChecklistItem>& ordered() const { return ordered_; }
    std::optional<ChecklistItem> item() const;
    // "--mission" and the mission, else "--repo" and the folder (empty when there is none).
    QStringList scope() const;
    // "mission:<name>", else "repo:<folder>".
    QString scopeKey() const;
    int count(const QString& list) const;
    // How many engine runs of this board have not answered yet (a show counts until its
    // answer is on the board).
    int running() const { return running_ + reading_; }

    // Sets the scope when either is given (both fields, so one clears the other), then reloads;
    // with neither, reloads the scope it has, and does nothing without one.
    void load(const std::optional<QString>& repo = std::nullopt, const std::optional<QString>& mission = std::nullopt);
    // A card's drag onto `list`: each id (decimal text) moved by the board's rules, asking
    // for a reason before a drop and refusing what no rule allows. Always true.
    bool drop(const QStringList& ids, const QString& list);
    // One verb on the board: shows a failure, then reloads.
    void act(const QStringList& words, const QStringList& flags = {});
    // The idea field into the backlog, given to the filtered repository when there is one.
    void addIdea();
    // One verb per row in ascending id order, each after the last has ended; one closing
    // alert for the failures, then the ticks are cleared and the board reloads.
    void actMany(QList<qint64> ids, std::function<QStringList(const QString&)> words, const QStringList& flags = {});

signals:
    void changed();
    // A show's answer was taken (fresh rows, or why there are none).
    void loaded();

private:
    // A show's answer as read off the GUI thread.
    struct Show {
        bool readable = false;
        std::optional<QString> name, workspace, repo;
        QStringList repos;
        std::optional<QList<ChecklistItem>> rows;
    };
    static Show readShow(const QByteArray& out);

    void run(const QStringList& args, bool json, std::function<void(const ChecklistRunner::Outcome&)> done);
    void take(const Show& show, const std::optional<QString>& failure);
    void derive();
    void dropNext(QStringList ids, QString list);
    void actNext(QList<qint64> ids, std::function<QStringList(const QString&)> words, QStringList flags,
                 QStringList failures);

    Deps deps_;
    ChecklistRunner runner_;
    QList<ChecklistItem> everything_;
    QList<ChecklistItem> items_;
    QList<ChecklistItem> ordered_;
    QString name_;
    std::optional<qint64> picked_;
    QSet<qint64> selection_;
    std::optional<QString> workspace_;
    std::optional<QString> repoTag_;
    QStringList repos_;
    std::optional<QString> filter_;
    bool filterSet_ = false;
    QString idea_;
    QString problem_;
    std::optional<QString> repo_;
    std::optional<QString> mission_;
    quint64 loadGeneration_ = 0;
    int running_ = 0;
    int reading_ = 0;
};
