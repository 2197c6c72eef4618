#pragma once
// The Support pane's copy button: "Copied" for 1.5 s after each copy. Each copy schedules its
// own reset and none is cancelled, so two quick presses go back 1.5 s after the first.
#include "base/foundation/clock.h"

#include <QObject>
#include <QString>
#include <functional>

class SupportState final : public QObject {
    Q_OBJECT
public:
    SupportState(foundation::Scheduler& scheduler, std::function<void(const QString&)> copyText,
                 QObject* parent = nullptr);
    ~SupportState() override;

    bool copied() const { return copied_; }
    // Puts `text` on the clipboard and marks the button.
    void copy(const QString& text);

signals:
    void copiedChanged(bool copied);

private:
    foundation::Scheduler& scheduler_;
    std::function<void(const QString&)> copyText_;
    QList<foundation::TaskId> resets_;
    bool copied_ = false;
};
