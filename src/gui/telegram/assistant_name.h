#pragma once
// The persona's current name and a fixed suffix on one line, in the caller's font; it follows
// the name wherever it is changed.
#include <QLabel>

namespace platform {
class Defaults;
}

class AssistantName : public QLabel {
    Q_OBJECT
public:
    AssistantName(QString suffix, const QFont& font, platform::Defaults& defaults, QWidget* parent = nullptr);
    AssistantName(QString suffix, const QFont& font, QWidget* parent = nullptr);

private:
    void refresh();
    QString suffix_;
    platform::Defaults& defaults_;
};
