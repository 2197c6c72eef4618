#pragma once
// The pen as it is stored, drawn around a few words: the settings' screenshots pane shows it
// and redraws it whenever a pen setting changes.
#include <QWidget>

namespace platform {
class Defaults;
}

namespace gui {

class PenPreview final : public QWidget {
public:
    explicit PenPreview(platform::Defaults& defaults, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The words' box and the loop's box, in this widget's y-down space.
    QRectF wordsBox() const;
    QRectF loopBox() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Defaults& defaults_;
};

} // namespace gui
