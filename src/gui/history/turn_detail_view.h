#pragma once
// The third column of the history window: the picked turn in full (who wrote it, when, pin and
// Copy, the prompt, the prompts sent while Claude worked, the pictures, the answer with its
// counts), or the picked pinned answer (Paste into Claude, Unpin), or a line saying what to
// pick. Rebuilt only when what it shows changes. A long text shows its first part, with the
// whole a click away (copied, or opened as a text file).
#include "base/history/history_turn.h"
#include "base/history/pinned_turn.h"

#include <QWidget>
#include <functional>
#include <optional>

class HistoryModel;
class QLabel;
class QToolButton;
class QVBoxLayout;

class TurnDetailView : public QWidget {
    Q_OBJECT
public:
    struct Env {
        // Hands a text to the chat app's message box.
        std::function<void(const QString&)> paste;
        // Puts a text on the clipboard, replacing what was there.
        std::function<void(const QString&)> copy;
        // Opens a whole text that the detail shows only the start of, in the desktop's text
        // editor; false when it could not.
        std::function<bool(const QString&)> openText;
    };
    TurnDetailView(HistoryModel& model, Env env, QWidget* parent = nullptr);

    void refresh();

    // The empty-state text, when one shows.
    QString emptyText() const;
    QToolButton* pinButton() const { return pin_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* pasteButton() const { return paste_; }
    QToolButton* unpinButton() const { return unpin_; }

private:
    enum class Kind { none, empty, turn, pinned };
    void clear();
    void showEmpty(const QString& text);
    void showTurn(const HistoryTurn& t);
    void showPinned(const PinnedTurn& p);
    QWidget* promptBox(const QString& text, double alpha, const QString& caption = {});
    // Under a text shown only in part: how much shows, Copy All and Open as Text; none for a
    // text shown whole.
    QWidget* cutRow(const QString& text, QWidget* parent);

    HistoryModel& model_;
    Env env_;
    QVBoxLayout* outer_;
    QWidget* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    Kind kind_ = Kind::none;
    std::optional<HistoryTurn> shownTurn_;
    std::optional<PinnedTurn> shownPin_;
    QString shownEmpty_;
    QToolButton* pin_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* paste_ = nullptr;
    QToolButton* unpin_ = nullptr;
    QLabel* empty_ = nullptr;
};
