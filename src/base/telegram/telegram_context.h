#pragma once
// The context text of one engine launch (an ask's reports, the brief's sections): written whole
// and private (0600) into the launcher's temporary folder and named after "--context". The
// engine copies it at its start and the launcher deletes it once the engine has exited, so it
// is handed over with the launch's files. Without a folder, or when the write fails, the launch
// goes without it.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace telegram_context {

void attach(const QString& text, const std::function<std::optional<QString>()>& folder, QStringList& args,
            QStringList& launchFiles);

} // namespace telegram_context
