#pragma once
// A section's toggle: a flat button whose arrow points right while the section is closed and
// down while it is open. It starts closed. It is checkable (isChecked() is "open", toggled()
// says so), but an open section draws no pressed ground: the arrow alone shows the state.
#include <QToolButton>

class Disclosure : public QToolButton {
public:
    Disclosure(const QString& objectName, QWidget* parent);
    // `body` shows exactly while the section is open (hidden now if closed).
    void reveals(QWidget* body);
    // A header row (this toggle, then `header`) over `body`, in one new widget under `parent`.
    static QWidget* section(const QString& objectName, QWidget* header, QWidget* body, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};
