#pragma once
// The one way a text of ours reaches the screen: through the desktop's words
// (platform::Words), so a label, a button, a tooltip, a field's hint or a window's title reads
// "Ctrl+G" and "the file manager" here, never "⌘G" and "Finder". Views set the app's own texts
// through these; what a person wrote (names, messages, transcripts) is set as it is. A test
// opens every window and reads every text for a Mac word that slipped past
// (tests/gui/shell/desktop_words_test.cpp).
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QWidget;

namespace gui::Shown {

// A text of ours as this desktop's user reads it, for what the setters below do not cover
// (a constructor's text, a painted one).
QString words(const QString& text);

void setText(QLabel* label, const QString& text);
void setText(QAbstractButton* button, const QString& text);
void setText(QAction* action, const QString& text);
void setToolTip(QWidget* widget, const QString& text);
void setToolTip(QAction* action, const QString& text);
void setPlaceholder(QLineEdit* field, const QString& text);
void setTitle(QWidget* window, const QString& text);

} // namespace gui::Shown
