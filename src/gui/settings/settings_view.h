#pragma once
// The settings window's content: the sidebar of panes with its search field on the left, the
// selected pane on the right under its title. The pane is drawn anew (on the next turn, once
// however many changes came) whenever a setting, a feature switch or a shown service moves, and
// the control that had the keyboard gets it back.
#include "base/settings/labs_state.h"
#include "base/settings/settings_pane.h"
#include "base/settings/settings_sources.h"
#include "gui/settings/settings_panes.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class SettingsNav;

namespace gui {

class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 232;
    static inline const QSize minimum{680, 440};

    SettingsView(SettingsSources sources, SettingsNav& nav, QWidget* parent = nullptr);

    SettingsSources& sources() { return sources_; }
    LabsState& labs() { return labs_; }
    SettingsNav& nav() { return nav_; }
    QLineEdit* search() const { return search_; }
    QListWidget* sidebar() const { return sidebar_; }
    // The shown pane's content and title.
    QWidget* content() const { return content_; }
    QLabel* title() const { return title_; }
    SettingsPane shownPane() const { return shown_; }
    // Draws the sidebar and the pane now rather than on the next turn.
    void redrawNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void watch();
    void later();
    void fillSidebar();
    // The panes the sidebar lists for the search, in its sections.
    QList<SettingsPanes::Group> listedGroups() const;
    void markSelected();
    // `changed`: something it shows may have moved, so it is drawn anew; otherwise a pane drawn
    // before and kept since comes back as it was.
    void showPane(bool changed);
    void dropKept();
    void warmLater();
    void warm();
    void redraw();

    SettingsSources sources_;
    SettingsNav& nav_;
    LabsState labs_;
    // What the panes' controls hold on to while the window lives.
    PaneContext ctx_{sources_, labs_};
    QLineEdit* search_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> content_;
    QHash<int, QPointer<QWidget>> kept_;
    SettingsPane shown_ = SettingsPane::general;
    bool due_ = false;
    bool stale_ = false;
    bool warming_ = false;
    bool filling_ = false;
};

} // namespace gui
