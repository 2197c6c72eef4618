/*
 * A tool button that flips whether the sessions column is shown. The shortcut goes through the
 * button's own click, so both ways take one path. The tooltip changes only in refresh, which must
 * be called again after the model has changed.
 */
#include "gui/history/sessions_toggle.h"
#include "gui/shell/shown.h"

#include "base/history/history_model.h"
#include "gui/shell/symbols.h"

#include <QShortcut>

SessionsToggle::SessionsToggle(HistoryModel& model, QWidget* parent) : QToolButton(parent), model_(model)
{
    setObjectName(QStringLiteral("sessionsToggle"));
    setAutoRaise(true);
    setIcon(Symbols::icon(QStringLiteral("sidebar.left")));
    setIconSize(QSize(14, 14));
    setFixedSize(40, 28);
    connect(this, &QToolButton::clicked, this, [this] { model_.setSessionsShown(!model_.sessionsShown()); });
    // On macOS Qt::CTRL is the Command key and Qt::META is Control.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S), this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &QToolButton::click);
    refresh();
}

void SessionsToggle::refresh()
{
    gui::Shown::setToolTip(this, model_.sessionsShown() ? QStringLiteral("Hide the sessions (⌃⌘S)")
                                                        : QStringLiteral("Show the sessions (⌃⌘S)"));
}
