#pragma once
// The capture diagnostic as one section of a settings form: a "Troubleshooting" disclosure
// with the live permission rows, the key monitor, when the chord was last seen, the repairs,
// how to clear a stuck switch, and Copy for the report. It refreshes every second while it is
// on screen, open or not. Its Copy, Reopen and settings buttons are signals.
#include "base/highlight/capture_diagnostic.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace gui {

class CaptureDiagnosticView final : public QWidget {
    Q_OBJECT
public:
    explicit CaptureDiagnosticView(CaptureDiagnostic::Deps deps, QWidget* parent = nullptr);

    CaptureDiagnostic& model() { return model_; }

signals:
    // The report, or where the switch is the desktop's the command that sets it, for the
    // general clipboard.
    void copyClicked(const QString& text);
    void reopenClicked();       // Permissions::reopen
    void openSettingsClicked(); // the accessibility pane

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fill();
    CaptureDiagnostic model_;
    QList<QLabel*> titles_, captions_, states_;
    QLabel* seenLabel_ = nullptr;
    QLabel* seenValue_ = nullptr;
    QLabel* help_ = nullptr;
    QPushButton* allowInput_ = nullptr;
    QPushButton* reopen_ = nullptr;
    QPushButton* settings_ = nullptr;
};

} // namespace gui
