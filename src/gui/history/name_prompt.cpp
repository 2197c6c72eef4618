/*
 * Asks through the alert's text field and lets HistoryModel::typedName judge the answer, so
 * cancelling skips that check and gives none.
 */
#include "gui/history/name_prompt.h"

#include "base/history/history_model.h"
#include "gui/guard/alert_dialogs.h"

namespace NamePrompt {

std::optional<QString> ask(const QString& message, const QString& name, const QString& button)
{
    const std::optional<QString> typed = gui::AlertDialogs::askText(message, name, button);
    return typed ? HistoryModel::typedName(*typed) : std::nullopt;
}

} // namespace NamePrompt
