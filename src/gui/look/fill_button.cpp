/*
 * Toggles whether the key window fills the screen, and shows which way the next click goes.
 * toggle() acts on the window and then bumps the state, whose tickChanged signal leads to
 * refresh() and a newly chosen icon.
 */
#include "gui/look/fill_button.h"
#include "gui/shell/shown.h"

#include "base/shell/app_name.h"
#include "gui/look/window_fill_view.h"
#include "gui/shell/symbols.h"

#include <QAction>
#include <QEvent>

FillButton::FillButton(QWidget* parent) : QToolButton(parent)
{
    // Asked afresh at each use, as the key window changes; the answer may be null, and
    // symbolName() then picks the icon for filling.
    target_ = [] { return WindowFillView::keyWindow(); };
    // Has to precede setShortcut(), because setting a button's text clears any earlier shortcut.
    setText(QStringLiteral("Fill the screen"));
    gui::Shown::setToolTip(this, help(AppName::shown()));
    // ⌘ is Ctrl and ⌃ is Meta here, as everywhere in the app.
    setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &FillButton::toggle);
    connect(&state_, &FillState::tickChanged, this, &FillButton::refresh);
    refresh();
}

QString FillButton::help(const QString& appName)
{
    return QStringLiteral("Fill the screen up to ") + appName
           + QStringLiteral("'s dock (\u2303\u2318F); again to put it back");
}

QString FillButton::symbolName() const
{
    QWindow* w = target_ ? target_() : nullptr;
    return w && WindowFillView::isFilled(w) ? QStringLiteral("arrow.up.right.and.arrow.down.left")
                                            : QStringLiteral("arrow.down.left.and.arrow.up.right");
}

void FillButton::toggle()
{
    WindowFillView::toggle(target_ ? target_() : nullptr, animated_);
    state_.bump();
}

void FillButton::refresh() { setIcon(Symbols::icon(symbolName())); }

bool FillButton::event(QEvent* e)
{
    // The key window changes under the button; its label is worked out again when shown.
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate || e->type() == QEvent::Enter)
        refresh();
    return QToolButton::event(e);
}
