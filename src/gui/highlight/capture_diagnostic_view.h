#pragma once
// The capture diagnostic as one section of a settings form: a "Troubleshooting" disclosure
// with the live permission rows, the key monitor, when the chord was last seen, the repairs,
// how to clear a stuck switch, and Copy for the report. It refreshes every second while it is
// on screen, open or not.
#include "base/highlight/capture_diagnostic.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace gui {

class CaptureDiagnosticView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& report)> copy; // onto the general clipboard
        std::function<void()> reopen{};                  // Permissions::reopen
        std::function<void()> openSettings{};            // the accessibility pane
    };
    CaptureDiagnosticView(CaptureDiagnostic::Deps deps, Actions actions, QWidget* parent = nullptr);

    CaptureDiagnostic& model() { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fill();
    CaptureDiagnostic model_;
    Actions actions_;
    QList<QLabel*> titles_, captions_, states_;
    QLabel* seenLabel_ = nullptr;
    QLabel* seenValue_ = nullptr;
    QLabel* help_ = nullptr;
    QPushButton* allowInput_ = nullptr;
    QPushButton* reopen_ = nullptr;
    QPushButton* settings_ = nullptr;
};

} // namespace gui
