#pragma once
// The every-N-minutes/hours/days control. The number field keeps any whole number typed (the
// floors are applied when the schedule is built); the stepper moves only within 1 to 365. It
// reports edits and is told the values to show; it keeps nothing else.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CustomRepeatView : public QWidget {
    Q_OBJECT
public:
    // `labelled`: the row begins with its own caption "Every".
    explicit CustomRepeatView(bool labelled, QWidget* parent = nullptr);

    // Shows these values; a number being typed that already means `n` is left as typed.
    void setValue(int n, const QString& unit);
    int n() const { return n_; }
    const QString& unit() const { return unit_; }

    QLineEdit* number() const { return number_; }
    QToolButton* up() const { return up_; }
    QToolButton* down() const { return down_; }
    QComboBox* unitPicker() const { return unitPicker_; }
    QLabel* caption() const { return caption_; }

signals:
    // The user changed the count or the unit.
    void edited(int n, const QString& unit);

private:
    void show(int n, const QString& unit);
    void step(int by);

    QLabel* caption_ = nullptr;
    QLineEdit* number_;
    QToolButton* up_;
    QToolButton* down_;
    QComboBox* unitPicker_;
    int n_ = 2;
    QString unit_ = QStringLiteral("hours");
};
