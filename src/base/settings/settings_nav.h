#pragma once
// Where the settings window is: the selected pane and the sidebar's search text, one for the
// process and kept while the window is closed. Main thread.
//
// A launch flag names a pane before the window exists. It is kept as the pane asked for and
// applied when the window opens (`takeAsked`), so whatever read or moved the navigation in the
// meantime, the window opens where the flag said.
#include "base/settings/settings_pane.h"

#include <QObject>
#include <QString>
#include <optional>
#include <utility>

class SettingsNav : public QObject {
    Q_OBJECT
public:
    explicit SettingsNav(std::optional<SettingsPane> first = std::nullopt, QObject* parent = nullptr);

    static SettingsNav& shared();
    // The pane a launch flag asked for; none (a word that names no pane) asks for General.
    static void ask(std::optional<SettingsPane> pane);
    static std::optional<SettingsPane> asked();
    static bool wasAsked();
    // Selects the asked pane when a flag asked, and forgets the asking; the window calls this
    // as it opens.
    void takeAsked();

    // None means General.
    std::optional<SettingsPane> pane() const { return pane_; }
    SettingsPane shownPane() const { return pane_.value_or(SettingsPane::general); }
    void setPane(std::optional<SettingsPane> pane);
    const QString& search() const { return search_; }
    void setSearch(const QString& text);

signals:
    void paneChanged();
    void searchChanged();

private:
    std::optional<SettingsPane> pane_;
    QString search_;
};
