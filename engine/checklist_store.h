#pragma once
// The checklist boards the `checklist` subcommand keeps: one file per scope under
// <data home>/checklist/, changed only under that scope's lock and written whole, so two
// processes changing one board both land and a writer killed mid-write leaves the file before.
//
// A scope is a mission or a repository folder. A folder that workspaces.json names is a
// workspace board; a folder inside one of the workspace's repositories shares that board, and
// says which repository it is, so the app shows it that repository's rows first.
#include "data_home.h"
#include "files.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

struct ChecklistScope {
    QString key;  // "mission:<name>" or "repo:<folder>": whose board it is
    QString name; // what `show` reports as "name": the folder, or the mission's title
    std::optional<QString> workspace;
    QStringList repos; // the workspace's repositories, in code-point order
    std::optional<QString> repo;
    QString file;

    // None, with the sentence the app shows in `why`, when the scope is not one (an empty or
    // relative folder, an empty mission name).
    static std::optional<ChecklistScope> forMission(const DataHome& home, const QString& mission, QString* why);
    static std::optional<ChecklistScope> forRepo(const DataHome& home, const QString& folder, QString* why);
};

class ChecklistStore {
public:
    explicit ChecklistStore(ChecklistScope scope) : scope_(std::move(scope)) {}

    const ChecklistScope& scope() const { return scope_; }

    // Takes the scope's lock, waiting a few seconds for another writer; false when it stays busy.
    bool lock();
    // Reads the board: false when its file is there but is not a board (it is left as it is),
    // also when a row's number is past lastId or `next` past the number after it. A board never
    // written is empty.
    bool read();
    // Writes the board whole; false when it could not be written.
    bool write();

    QJsonArray& items() { return items_; }
    const QJsonArray& items() const { return items_; }
    // The highest row number: the largest whole number that a reader holding JSON numbers as
    // doubles keeps exactly. A board whose row or `next` is past it is no board (see read()).
    static constexpr qint64 lastId = (qint64(1) << 53) - 1;
    // The next free row number, taken; none once the board has used every number up to lastId.
    std::optional<qint64> takeId()
    {
        if (next_ > lastId)
            return std::nullopt;
        return next_++;
    }
    // The index of row `id` in items(), or -1.
    int find(qint64 id) const;

private:
    ChecklistScope scope_;
    HeldLock lock_;
    QJsonArray items_;
    qint64 next_ = 1;
};

} // namespace engine
