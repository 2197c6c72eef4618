/*
 * Puts the Highlight tile over a hint and leaves the decisions to ScreenshotTile, which says from
 * the state of the permissions what a click does and what the hint reads. That state is gathered
 * anew by access() for each decision, so no copy of it can go stale here. Clicks act on the
 * highlighter or the permissions, and their change signals lead back to refresh(), which sets the
 * icon, the tips and the hint.
 */
#include "gui/dock/screenshot_button.h"
#include "gui/shell/shown.h"

#include "base/dock/dock_rows.h"
#include "base/dock/screenshot_tile.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlighter.h"
#include "base/shell/app_name.h"
#include "gui/dock/dock_row.h"
#include "gui/shell/look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {
// The values fill the fields of Access by position, so their order must match its declaration.
ScreenshotTile::Access access(const Permissions& p)
{
    return {p.screen(), p.accessibility(), p.sentToSettings(), p.settingsPanes()};
}
} // namespace

// The highlighter and the permissions are kept as references and must outlive the tile.
ScreenshotButton::ScreenshotButton(Highlighter& highlighter, Permissions& permissions, platform::Defaults* defaults,
                                   std::function<QString()> permissionName, QWidget* parent)
    : QWidget(parent), highlighter_(highlighter), permissions_(permissions), permissionName_(std::move(permissionName))
{
    setObjectName(QStringLiteral("screenshotTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    tile_ = new DockRow(ScreenshotTile::symbol(highlighter.mode()), Palette::blue(), QStringLiteral("Highlight"),
                        defaults, this);
    layout->addWidget(tile_);
    // The button has no text of its own, because a push button does not wrap it; the label inside
    // does.
    hint_ = new QPushButton(this);
    hint_->setObjectName(QStringLiteral("screenshotHint"));
    hint_->setFlat(true);
    hint_->setFixedWidth(DockRows::rowWidth);
    hint_->setCursor(Qt::PointingHandCursor);
    hint_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    auto* hintLayout = new QVBoxLayout(hint_);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintText_ = new QLabel(hint_);
    hintText_->setWordWrap(true);
    hintText_->setFont(Look::font(hintText_->font(), Look::Text::caption2));
    Look::tint(hintText_, Palette::secondary());
    // Without this the label would take the presses meant for the button beneath it.
    hintText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hintLayout->addWidget(hintText_);
    layout->addWidget(hint_);

    connect(tile_, &QAbstractButton::clicked, this, [this] {
        // The permissions are read at the click. Only the answer askScreen asks for one; any other
        // starts the highlighter.
        if (ScreenshotTile::tileClick(access(permissions_)) == ScreenshotTile::Action::askScreen)
            permissions_.fix(Permissions::Which::screen);
        else
            highlighter_.beginFromButton();
    });
    connect(hint_, &QPushButton::clicked, this, [this] {
        switch (ScreenshotTile::hintClick(access(permissions_))) {
        case ScreenshotTile::Action::reopen:
            emit reopenClicked();
            break;
        case ScreenshotTile::Action::askAccessibility:
            permissions_.fix(Permissions::Which::accessibility);
            break;
        case ScreenshotTile::Action::askScreen:
        // The hint never starts the highlighter: begin is handled like askScreen here.
        case ScreenshotTile::Action::begin:
            permissions_.fix(Permissions::Which::screen);
            break;
        }
    });
    connect(&highlighter_, &Highlighter::changed, this, &ScreenshotButton::refresh);
    connect(&permissions_, &Permissions::screenChanged, this, &ScreenshotButton::refresh);
    connect(&permissions_, &Permissions::accessibilityChanged, this, &ScreenshotButton::refresh);
    connect(&permissions_, &Permissions::sentToSettingsChanged, this, &ScreenshotButton::refresh);
    refresh();
}

void ScreenshotButton::refresh()
{
    tile_->setIcon(ScreenshotTile::symbol(highlighter_.mode()));
    // Put through Shown::words() before the comparison, so the tip is compared in the form in
    // which it is stored.
    const QString tip = Shown::words(ScreenshotTile::tooltip(highlighter_.mode(), highlighter_.keysLabel()));
    if (tile_->toolTip() != tip)
        tile_->setToolTip(tip);
    const auto a = access(permissions_);
    const std::optional<QString> hint
        = ScreenshotTile::hint(a, highlighter_.keysLabel(), permissionName_ ? permissionName_() : QString());
    // No hint means nothing to ask for: the button is hidden and its last text stays until the
    // next hint replaces it.
    hint_->setVisible(hint.has_value());
    if (hint && hintText_->text() != Shown::words(*hint))
        Shown::setText(hintText_, *hint);
    // A button sizes itself for one line of its own text; the wrapped label inside needs its
    // own height, or its second line is cut off.
    if (hint)
        hint_->setFixedHeight(hintText_->heightForWidth(DockRows::rowWidth));
    Shown::setToolTip(hint_, ScreenshotTile::hintTip(a, AppName::shown()));
}

} // namespace gui
