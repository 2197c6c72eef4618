#pragma once
// The state behind the snippet window: the set it shows, the snippet loaded into the editor,
// the editor's four fields, and the texts of the "New set" and "Search" fields. The window's
// columns read these fields and call the operations here; every change to the library goes
// through the store. Nothing of the library is kept: the columns ask the store again at each
// drawing, and `version` tells them the files on disk changed. Main thread only.
#include "base/snippets/lens_saved.h"
#include "base/snippets/lens_set_row.h"
#include "base/snippets/lens_store.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class LensEditor : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<void(const QString&)> log;  // Log::line
        const foundation::Clock* clock = nullptr; // the counter button's five minutes: the system clock
        // Where the Claude app's menu is pressed and a text pasted; none: the installed one.
        const LensPasting* pasting = nullptr;
    };

    explicit LensEditor(LensStore store, QObject* parent = nullptr);
    LensEditor(LensStore store, Deps deps, QObject* parent = nullptr);

    const LensStore& store() const { return store_; }

    // The fields. Every setter that changes a value signals `changed`.
    const QString& set() const { return set_; }
    const std::optional<Lens>& selected() const { return selected_; }
    const QString& name() const { return name_; }
    const QString& abbrev() const { return abbrev_; }
    const QString& summary() const { return summary_; }
    const QString& body() const { return body_; }
    bool dirty() const { return dirty_; }
    qint64 version() const { return version_; }
    const QString& newSetName() const { return newSetName_; }
    const QString& search() const { return search_; }
    // Why the last save, set or counter change did not happen; empty when it did.
    const QString& problem() const { return problem_; }
    // Why the loaded snippet's file could not be read whole ("larger than 32 MiB"); none when it
    // was. Such a snippet shows empty and read-only, and is never saved over.
    const std::optional<QString>& unreadable() const { return unreadable_; }
    // The line the pane shows for it.
    std::optional<QString> unreadableLine() const;

    void setSet(const QString& set);
    // The form's fields as the user types: each marks the form unsaved.
    void editName(const QString& text);
    void editAbbrev(const QString& text);
    void editSummary(const QString& text);
    void editBody(const QString& text);
    void setNewSetName(const QString& text);
    void setSearch(const QString& text);
    void bumpVersion();

    // Loads a snippet into the editor, or empties it.
    void pick(const std::optional<Lens>& lens);
    // An empty, unsaved snippet; "Built-in" gives way to "My lenses".
    void newLens();
    // Writes the form through the store. Not saved (no usable name, another snippet of that
    // name in the set, a refused set, a failed write): nothing here changes, the form keeps
    // its text and `problem` says why (except for a name with nothing to save by). Another
    // snippet of the name is replaced only with `overwrite`.
    LensSaved save(bool overwrite = false);
    // Deletes the loaded user snippet; a built-in one, or none, is no change.
    void deleteLens();

    // The sets column.
    QList<LensSetRow> setRows() const;
    // Choosing a set empties the editor; the search text stays.
    void chooseSet(const QString& set);
    void switchSet(const QString& set, bool on);
    // The "New set" field's name, trimmed; a blank one is no change.
    void addSet();
    void restoreDefaults();

    // The snippet list.
    // "My snippets" for "My lenses", else the set's name.
    static QString shownSetName(const QString& set);
    // The set's snippets that match the search: by name, else by summary, letter case aside.
    QList<Lens> shownLenses() const;
    // The line under an empty set's table, none while the set holds snippets.
    std::optional<QString> emptySetLine() const;
    // Chooses the snippet of this id among all of the set's; none or an unknown id empties.
    void chooseLens(const std::optional<QString>& id);

    // The editor pane.
    enum class Pane { placeholder, newSnippet, userSnippet, builtInSnippet };
    Pane pane() const;
    bool showsForm() const { return pane() != Pane::placeholder; }
    // ";" and the name, or ";name" while the name is empty: the abbreviation field's placeholder.
    QString abbrevPlaceholder() const;
    // The trigger the last line names, as typed: the abbreviation, else ";" and the name.
    QString trigger() const;
    // The line under the form: how the snippet is used. Where the desktop gives no app the keys
    // typed in another (Wayland), the trigger is not typed, and the line says to pick it instead.
    QString usageLine(bool triggersTyped) const;
    // The other active snippets whose trigger is the one typed, none when it clashes with no one.
    std::optional<QString> clashNote() const;
    // Whether "Save" is enabled: never for a snippet that was not read whole.
    bool canSave() const;
    // The counter button's count: the selected snippet's counter, when its body counts, its
    // last use was less than 300 s ago and the count is above 0.
    std::optional<qint64> counterCount() const;
    static QString counterLabel(qint64 n);
    void resetCounter();

    // The "Use" menu, on the stored snippet (not the form).
    void pasteIntoClaude();
    // Presses "New Session", then pastes 1.2 s later whatever the press did.
    void newClaudeSession();
    void newClaudeWindow();

    static inline const QString placeholderLine = QStringLiteral("Pick a snippet, or + to make one.");
    static constexpr qint64 newSessionPauseMs = 1200;

signals:
    void changed();

private:
    void report(const QString& problem);
    void assign(QString& field, const QString& value);
    void edit(QString& field, const QString& text);
    const LensPasting& pasting() const;

    LensStore store_;
    Deps deps_;
    QString set_ = LensStore::mine;
    std::optional<Lens> selected_;
    QString name_, abbrev_, summary_, body_;
    bool dirty_ = false;
    qint64 version_ = 0;
    QString newSetName_, search_;
    QString problem_;
    std::optional<QString> unreadable_;
};
