#pragma once
// The persona's name as a labelled field ("Name"): it shows the current name each time it comes
// on screen, and Return saves what is typed through the persona's rename, which trims it, keeps
// at most 32 characters and tells whoever speaks under the name. Nothing is saved on leaving
// the field. A name changed anywhere else replaces what is in the box.
#include <QWidget>
#include <functional>

class QLineEdit;
namespace platform {
class Defaults;
}

class MarloNameField : public QWidget {
    Q_OBJECT
public:
    struct Env {
        platform::Defaults* defaults = nullptr;
        std::function<void(const QString&)> rename;
        // The running app's, as src/app/wiring/telegram_wiring.cpp makes them.
        static Env process();
    };
    static constexpr int fieldWidth = 180;
    explicit MarloNameField(Env env, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

    static inline const QString help
        = QStringLiteral("What your assistant is called here, in Telegram and on calls. Press Return to save");

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill();
    Env env_;
    QLineEdit* field_ = nullptr;
};
