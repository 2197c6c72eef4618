#pragma once
// The workspace whose board the Dock's board tile opens: the first entry, by name in code-point
// order, of the data home's workspaces.json ({"<name>": {"folder": "<path>"}}, written outside
// the app). None when the file is missing or is not such an object, or when the first entry
// names no folder (later entries are not tried).
#include <QString>
#include <optional>
#include <utility>

namespace ChecklistWorkspace {

std::optional<std::pair<QString, QString>> first(const QString& home);
// The tile's folder: the first workspace's, else the engine root, else the empty folder.
QString folder(const QString& home, const std::optional<QString>& engineRoot);

} // namespace ChecklistWorkspace
