#pragma once
// The snippet window's content: the sets column, the snippet list and the editor pane side by
// side, all drawn from one LensEditor.
#include "gui/snippets/lens_editor_pane.h"

#include <QWidget>

class LensEditor;
class LensListView;
class LensSetsView;
class QSplitter;

class LensWindowView : public QWidget {
    Q_OBJECT
public:
    // The window's minimum (LensWindow sets it on the window, which lowers it where the screen
    // is smaller); the view itself asks only what its columns need.
    static constexpr int minimumWidth = 860;
    static constexpr int minimumHeight = 480;

    LensWindowView(LensEditor& editor, LensEditorPane::Env env, QWidget* parent = nullptr);

    LensEditor& editor() const { return ed_; }
    LensSetsView* sets() const { return sets_; }
    LensListView* list() const { return list_; }
    LensEditorPane* pane() const { return pane_; }
    QSplitter* splitter() const { return splitter_; }

private:
    LensEditor& ed_;
    QSplitter* splitter_;
    LensSetsView* sets_;
    LensListView* list_;
    LensEditorPane* pane_;
};
