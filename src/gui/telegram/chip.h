#pragma once
// A short token to copy, as the bot's instructions show it ("@BotFather", "/newbot"): the text
// verbatim in a medium monospaced callout, in the accent colour, on a faint rounded ground of
// the same colour.
#include <QString>
#include <QWidget>

class Chip : public QWidget {
    Q_OBJECT
public:
    explicit Chip(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int padX = 6;
    static constexpr int padY = 1;
    static constexpr double radius = 5;
    static constexpr double groundOpacity = 0.14;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};
