#pragma once
// A radio button whose chosen state reads at a glance in either scheme: the chosen one's mark is
// a disc of the accent colour with a white centre, the way a chosen segment or default button is
// marked, instead of the style's small dot in the text colour, which hardly shows on dark.
#include <QRadioButton>

class ChoiceRadio final : public QRadioButton {
    Q_OBJECT
public:
    explicit ChoiceRadio(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
