#pragma once
// The rows of "What Guide me sees": the app, its window, its screen, the controls the guide can
// read and its two permissions, read every two seconds while the rows are on screen and not at
// all otherwise. It owns its model; a new view starts with one reading at once.
#include "base/settings/guide_sees.h"

#include <QWidget>

class QLabel;

namespace gui {

class GuideSeesView final : public QWidget {
    Q_OBJECT
public:
    explicit GuideSeesView(GuideSees::Deps deps, QWidget* parent = nullptr);

    GuideSees& model() { return model_; }
    // The value shown in a row, by its label ("App in focus", "Window", …).
    QString value(const QString& label) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* addRow(const QString& label, const QString& note, bool mono);
    void fill();

    GuideSees model_;
    QLabel* app_ = nullptr;
    QLabel* window_ = nullptr;
    QLabel* screen_ = nullptr;
    QLabel* controls_ = nullptr;
    QLabel* trusted_ = nullptr;
    QLabel* capture_ = nullptr;
};

} // namespace gui
