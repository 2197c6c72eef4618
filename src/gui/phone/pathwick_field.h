#pragma once
// The relay's address as a settings row: the field every edit is stored from at once, and beside
// it the relay client's one-line state. Only Return acts: the client reconnects to what was typed.
#include <QWidget>

class Broker;
class QLabel;
class QLineEdit;

namespace platform {
class Defaults;
}

class PathwickField : public QWidget {
    Q_OBJECT
public:
    PathwickField(Broker& broker, platform::Defaults& defaults, QWidget* parent = nullptr);
    // Over the app's relay client and settings.
    explicit PathwickField(QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* status() const { return status_; }

private:
    Broker& broker_;
    platform::Defaults& defaults_;
    QLineEdit* field_ = nullptr;
    QLabel* status_ = nullptr;
};
