/*
 * Shows the persona's name followed by a fixed suffix, and sets the text again when the stored
 * name changes.
 */
#include "gui/telegram/assistant_name.h"

#include "base/shell/marlo.h"
#include "base/shell/shell_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

AssistantName::AssistantName(QString suffix, const QFont& font, platform::Defaults& defaults, QWidget* parent)
    : QLabel(parent), suffix_(std::move(suffix)), defaults_(defaults)
{
    setFont(font);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // The signal carries the key that changed, so other settings are ignored; `this` as context
    // ends the connection with the label.
    connect(&defaults_, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == shell_settings::personaName.key)
            refresh();
    });
    refresh();
}

AssistantName::AssistantName(QString suffix, const QFont& font, QWidget* parent)
    : AssistantName(std::move(suffix), font, platform::Desktop::current().standardDefaults(), parent)
{
}

void AssistantName::refresh() { setText(Marlo::name(defaults_) + suffix_); }
