/*
 * Passes each text through words() and gives the result to the matching Qt setter, so reading the
 * property back yields the converted wording, which can differ from the argument.
 */
#include "gui/shell/shown.h"

#include "platform/words.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace gui::Shown {

QString words(const QString& text) { return platform::Words::shown(text); }

void setText(QLabel* label, const QString& text) { label->setText(words(text)); }

void setText(QAbstractButton* button, const QString& text) { button->setText(words(text)); }

// Menus and buttons that show the action take its text from it and need no call of their own.
void setText(QAction* action, const QString& text) { action->setText(words(text)); }

void setToolTip(QWidget* widget, const QString& text) { widget->setToolTip(words(text)); }

void setToolTip(QAction* action, const QString& text) { action->setToolTip(words(text)); }

void setPlaceholder(QLineEdit* field, const QString& text) { field->setPlaceholderText(words(text)); }

void setTitle(QWidget* window, const QString& text) { window->setWindowTitle(words(text)); }

} // namespace gui::Shown
