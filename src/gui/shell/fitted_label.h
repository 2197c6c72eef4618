#pragma once
// A label that shows its text on one line, cut with an ellipsis to its width, or wrapped on at
// most a given number of lines, the last cut with an ellipsis when the text goes on; it never
// widens what holds it. full() keeps the whole text.
#include <QLabel>
#include <QStringList>

class FittedLabel : public QLabel {
public:
    explicit FittedLabel(QWidget* parent = nullptr);
    // On one line it asks for its whole text but makes do with a few characters.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shows `text` on one line (`lines` 1) or wrapped on at most `lines` lines.
    void showText(const QString& text, int lines);
    const QString& full() const { return full_; }

    // `text` wrapped in `width` on at most `lines` lines, the last cut with an ellipsis when the
    // text goes on; line breaks in the text are kept, and each line is trimmed.
    static QStringList wrapped(const QString& text, const QFont& font, int width, int lines);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void refit();
    QString full_;
    int lines_ = 1;
};
