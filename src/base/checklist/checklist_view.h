#pragma once
// A checklist window's view mode: "table", "board" or "workflow" (the practice run). Each
// window holds its own, read from the settings when the window is made; a change is written
// back, so windows made later open on it while open ones keep theirs.
#include "base/checklist/checklist_settings.h"
#include "base/foundation/setting.h"

#include <QObject>
#include <QString>

namespace platform {
class Defaults;
}

class ChecklistView : public QObject {
    Q_OBJECT
public:
    static inline const Setting<QString>& modeSetting = checklist_settings::mode;

    // The application's own settings when none.
    explicit ChecklistView(platform::Defaults* defaults = nullptr, QObject* parent = nullptr);

    const QString& mode() const { return mode_; }
    void setMode(const QString& mode);
    // The rows' view for the mode: the board for "board", the table for anything else that is
    // not the practice run.
    bool board() const { return mode_ == QLatin1String("board"); }
    bool workflow() const { return mode_ == QLatin1String("workflow"); }

signals:
    void modeChanged();

private:
    platform::Defaults* defaults_;
    QString mode_;
};
