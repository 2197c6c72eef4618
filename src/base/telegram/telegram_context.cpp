/*
 * Writes the text to a private Markdown file and adds its path to both lists only after the write
 * has succeeded, so a failed step leaves both unchanged.
 */
#include "base/telegram/telegram_context.h"

#include "base/foundation/private_temp.h"

void telegram_context::attach(const QString& text, const std::function<std::optional<QString>()>& folder,
                              QStringList& args, QStringList& launchFiles)
{
    const auto place = folder ? folder() : std::nullopt;
    if (!place)
        return;
    const auto file
        = foundation::writePrivateTempFile(*place, QStringLiteral("context"), QStringLiteral("md"), text.toUtf8());
    if (!file)
        return;
    args << QStringLiteral("--context") << *file;
    launchFiles.append(*file);
}
