#pragma once
// The Enhance window's content: the pictures with a note on each and the rough ask on the
// left, the rewrite on the right, and Enhance, Copy and Send under them; a picture shown large
// over all of it. Everything is drawn from the one Enhance model; the view writes only the
// texts the user types and the picture under the pointer, and hands every action on.
#include "base/paste/paste_target.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>

class EnhanceModel;
class FieldBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThinkingDots;
namespace foundation {
class Clock;
}

class EnhanceView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        EnhanceModel* model = nullptr;
        std::function<PasteTarget()> target; // read at each redraw
        std::function<QString()> keysLabel;  // the highlighter's chord
        std::function<void()> copy;
        std::function<void()> send;
        const foundation::Clock* clock = nullptr; // the system clock when null

        // The running app's, as src/app/wiring/enhance_wiring.cpp makes them.
        static Deps process();
    };
    explicit EnhanceView(Deps deps, QWidget* parent = nullptr);

    static constexpr QSize minimum{560, 380};

    QPushButton* enhanceButton() const { return enhance_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* sendButton() const { return send_; }
    QPlainTextEdit* askEditor() const { return ask_; }
    QPlainTextEdit* resultEditor() const { return result_; }
    // The line over the result box, and the note under it.
    QLabel* overlayLabel() const { return overlayText_; }
    QLabel* noteLabel() const { return noteText_; }
    // The hint where pictures will be, while there are none.
    QLabel* stripHintLabel() const { return stripHint_; }
    QWidget* preview() const { return preview_; }
    // The row of each picture, in order.
    QList<QWidget*> pictureRows() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void refreshStrip();
    void refreshPreview();

    Deps deps_;
    QStackedWidget* strip_ = nullptr;
    QLabel* stripHint_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<QUuid> rowIds_;
    QPlainTextEdit* ask_ = nullptr;
    QPlainTextEdit* result_ = nullptr;
    QWidget* overlay_ = nullptr;
    ThinkingDots* dots_ = nullptr;
    QLabel* overlayText_ = nullptr;
    QWidget* note_ = nullptr;
    QLabel* noteText_ = nullptr;
    QPushButton* enhance_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* preview_ = nullptr;
    QLabel* previewPicture_ = nullptr;
    QLabel* previewCaption_ = nullptr;
    std::optional<QUuid> previewing_;
    QTimer tick_;
};
