#pragma once
// One row of the guide's step list: the step's number on a disc (a click crosses it off, or back
// on), its words in the step's colour (struck through once done), the text to type of a typing
// step with its copy button, a note, and a line when the step has no ring. Its clicks are signals.
#include "base/guide/guide_step.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

struct StepRowLook {
    QString appName;
    bool copied = false;
    bool copyHover = false;
};

class StepRow : public QWidget {
    Q_OBJECT

public:
    StepRow(const GuideStep& step, const StepRowLook& look, QWidget* parent = nullptr);

signals:
    void crossClicked(); // the number's disc
    void copyClicked();  // the text to type, or its copy button
};

// The step's number on a filled disc.
class StepDisc : public QAbstractButton {
    Q_OBJECT

public:
    StepDisc(int number, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

// A wrapping, selectable text whose strike line may have a colour of its own.
class StruckLabel : public QLabel {
    Q_OBJECT

public:
    StruckLabel(const QString& text, const QColor& color, std::optional<QColor> strike, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QColor> strike_;
};

// The copy button beside a typing step's text: a tick once copied, a faint ground on hover.
class CopyIcon : public QAbstractButton {
    Q_OBJECT

public:
    CopyIcon(bool copied, bool hover, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 26}; }
    bool hovered() const { return hovering_ || hover_; }
    bool copied() const { return copied_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool copied_;
    bool hover_;
    bool hovering_ = false;
};
