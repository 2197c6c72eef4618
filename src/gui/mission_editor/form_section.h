#pragma once
// The mission form's grouped look: a section is a small header, a card holding its rows and an
// optional footer in the secondary colour; a labelled row puts a caption at the leading edge
// and its field after it.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header, QWidget* parent = nullptr);

    // The card's rows.
    QVBoxLayout* rows() const { return rows_; }
    QWidget* card() const { return card_; }
    QLabel* header() const { return header_; }
    QLabel* footer() const { return footer_; }
    // Sets a text only when it differs; an empty text hides the label.
    void setHeader(const QString& text);
    void setFooter(const QString& text);

private:
    QLabel* header_;
    QWidget* card_;
    QVBoxLayout* rows_;
    QLabel* footer_;
};

namespace FormLook {
// A caption at the leading edge, then a field that takes the rest of the width.
QWidget* fieldRow(const QString& label, QWidget* field, QWidget* parent);
// The widget's font in the caption or callout style, medium weight when asked.
QFont caption(const QWidget* w, bool medium = false);
QFont callout(const QWidget* w, bool medium = false);
// Secondary-coloured, or red, wrapped text.
void setSecondary(QWidget* w);
void setRed(QWidget* w);
// Change a field's text only when it differs, so what is being typed and the cursor survive
// the window's redraws.
void sync(QLineEdit* field, const QString& text);
void sync(QPlainTextEdit* field, const QString& text);
// A plain text field that grows with its lines between `minLines` and `maxLines`.
void fitLines(QPlainTextEdit* field, int minLines, int maxLines);
} // namespace FormLook
