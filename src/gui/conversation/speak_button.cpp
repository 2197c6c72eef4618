/*
 * A button that starts or stops the reading of one text, comparing its own id with the id the
 * voice reports. The click only commands the voice; the label and icon follow in sync(), which
 * runs on the voice's signal, on a new text and once at construction.
 */
#include "gui/conversation/speak_button.h"

#include "base/look/palette.h"
#include "base/speech/voice.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

namespace {
// The button's symbol beside its title.
constexpr int kIconPoints = 12;
} // namespace

SpeakButton::SpeakButton(const QString& id, const QString& text, Voice* voice, QWidget* parent)
    : QToolButton(parent), id_(id), text_(text), voice_(voice)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setFont(Look::font(font(), Look::Text::caption));
    Look::tint(this, Palette::secondary());
    connect(this, &QToolButton::clicked, this, [this] {
        // voice_ is a QPointer, so it turns null if the voice is destroyed before the button.
        if (!voice_)
            return;
        if (speaking())
            voice_->stop();
        else
            voice_->speak(text_, id_);
    });
    if (voice_)
        connect(voice_, &Voice::speakingChanged, this, &SpeakButton::sync);
    sync();
}

void SpeakButton::setSpoken(const QString& id, const QString& text)
{
    if (id == id_ && text == text_)
        return;
    id_ = id;
    text_ = text;
    sync();
}

bool SpeakButton::speaking() const { return voice_ && voice_->speakingID() && *voice_->speakingID() == id_; }

void SpeakButton::sync()
{
    const bool on = speaking();
    const QString label = on ? QStringLiteral("Stop") : QStringLiteral("Read aloud");
    // The label doubles as the record of the drawn state, so the icon is rendered only when that
    // state flips.
    if (text() == label)
        return;
    setText(label);
    const QColor tint = Palette::secondary().in(palette());
    setIcon(QIcon(Look::symbolPixmap(on ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2"), tint,
                                     kIconPoints, this)));
    setIconSize(QSize(kIconPoints, kIconPoints));
}
