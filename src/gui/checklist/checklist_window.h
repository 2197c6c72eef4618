#pragma once
// The checklist windows, one per scope ("mission:<name>" or "repo:<folder>"), kept for the
// life of the process with their board models: asking for a scope again brings back the same
// window with the same board, filter, picked row and mode, and reloads it. Closing only hides
// a window. A window's title follows its board's name.
#include <QString>
#include <optional>
#include <utility>

class ChecklistModel;
class QWidget;

namespace ChecklistWindow {

// The board of `model`'s scope (its mission, else its folder) with every repository's rows;
// the given model lends only its scope and name.
void open(const ChecklistModel& model);
// One repository folder's board, as `--checklist <folder>` opens it.
void open(const QString& repo);
// One mission's board, titled "<title> · Checklist".
void open(const QString& mission, const QString& title);
// The workspace board: closed when its window is the one in front, else opened or brought
// forward and reloaded.
void toggleWorkspace();
// The first workspace of the data home's workspaces.json: its name and folder.
std::optional<std::pair<QString, QString>> workspaceFolder();

// The registry, for tests: the window and the board of a scope key.
QWidget* window(const QString& key);
ChecklistModel* board(const QString& key);

} // namespace ChecklistWindow
