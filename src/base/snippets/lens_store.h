#pragma once
// The snippet library: the read-only built-in set shipped in the bundle and the user's own
// sets in the data home, each set one folder of Markdown files.
//
// The store is a small value; everything it knows is on disk, so a file added, edited or
// removed with any other tool counts at the next call. Folder listings are kept between calls
// while their stat stamps stay put (see LensListing), which is what keeps a call cheap enough
// for the expander's every key press. Main thread only.
#include "base/snippets/lens.h"
#include "base/snippets/lens_counter.h"
#include "base/snippets/lens_default.h"
#include "base/snippets/lens_outcome.h"
#include "base/snippets/lens_parts.h"
#include "base/snippets/lens_pasting.h"
#include "base/snippets/lens_read.h"
#include "base/snippets/lens_saved.h"
#include "base/snippets/lens_seeding.h"
#include "base/snippets/lens_trigger.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
class Dialogs;
struct Bundle;
} // namespace platform
namespace foundation {
class Clock;
}

class LensStore {
public:
    // Where the store reads and writes, and what it reports through. Empty members take the
    // process's own; tests give a scratch folder and their own clock, settings and log.
    struct Env {
        QString userRoot;                         // the data home's "lenses"
        platform::Defaults* defaults = nullptr;   // "lens.sets.off": the standard domain
        const foundation::Clock* clock = nullptr; // the use counters: the system clock
        std::function<void(const QString&)> log;  // Log::line
        platform::Dialogs* dialogs = nullptr;     // the restore question: the process's alerts
    };

    static inline const QString builtIn = QStringLiteral("Built-in");
    static inline const QString mine = QStringLiteral("My lenses");

    explicit LensStore(QString folder);
    LensStore(QString folder, Env env);
    // The store over the bundle's built-in folder (Info.json "CorvaneLensesPath", only when that
    // key is absent "ZephleLensesPath", when something exists there; else Resources/lenses).
    static LensStore locate();
    static QString builtInFolder(const platform::Bundle& bundle);

    // The built-in set's folder; never written.
    const QString& folder() const { return folder_; }
    // The user's sets: "My lenses" is this folder itself, every other set a folder inside it.
    const QString& userRoot() const { return env_.userRoot; }
    QString abbreviationsFile() const { return env_.userRoot + QStringLiteral("/abbreviations.json"); }
    QString countersFile() const { return env_.userRoot + QStringLiteral("/counters.json"); }
    QString offeredFile() const { return env_.userRoot + QStringLiteral("/.defaults"); }
    // The data home's "lenses" as this process resolves it once (Zephle::read).
    static QString processUserRoot();

    // "My lenses", then the folders of the user root in plain order. "Built-in" is reached by
    // name, not listed.
    QStringList sets() const;
    // One set's snippets by name in plain order; none for a set without a folder.
    QList<Lens> lenses(const QString& set) const;
    // The folder of a set: the built-in folder, the user root, or the folder of that name in
    // it. None for a name that would leave the user root ("", ".", "..", anything with "/").
    std::optional<QString> folderOf(const QString& set) const;
    // Why a set name cannot name a folder of the library, none when it can.
    static std::optional<QString> setNameProblem(const QString& set);

    // The sets switched off ("lens.sets.off").
    QSet<QString> offSets() const;
    void setOffSets(const QSet<QString>& sets) const;

    // The snippets that paste and expand, by name: of the sets that are on, in the order of
    // sets() (so "My lenses" first), the first set to hold a name wins, and "Built-in" gives
    // way to every other set.
    QMap<QString, Lens> active() const;
    // The summary of an active snippet; empty when no active snippet has the name.
    QString summary(const QString& name) const;

    // A snippet file's summary and body, and whether it was read whole (LensFile::read): one
    // that was not shows empty and is never written over.
    static LensRead read(const Lens& lens);
    // The name a snippet is saved under: lower case, only letters, digits, "-" and "_".
    static QString name(const QString& from);

    // Abbreviations and expansion. A snippet's trigger is its abbreviation in
    // "abbreviations.json", else ";" and its name; the default is never stored.

    // Stores the abbreviation typed for a snippet (trimmed, at most 32 characters; none when
    // empty or the default). `was`: the snippet's name before a rename, whose entry goes. An
    // abbreviations file that cannot be read is left alone and the abbreviation not stored.
    LensOutcome setAbbreviation(const QString& name, const QString& typed, const std::optional<QString>& was) const;
    // A snippet's trigger as the editor shows it: its stored abbreviation, else ";" and its name.
    QString abbreviation(const QString& name) const;
    // Every active snippet's trigger, the longest abbreviation first (in characters as a person
    // counts them), equal lengths by name.
    QList<LensTrigger> triggers() const;
    // The other active snippets whose trigger is `text`, letter case aside.
    QStringList clashes(const QString& text, const QString& except) const;
    // The active snippet's body with every "{n}" replaced by its use count: one more than the
    // last when that was less than 300 s ago, else 1. None for a name no active snippet has,
    // and for a snippet whose file is gone or cannot be read whole.
    std::optional<QString> expansion(const QString& name) const;
    // The snippet's counter in "counters.json"; none when the file or its entry is missing or
    // cannot be read.
    std::optional<LensCounter> counter(const QString& name) const;
    // The next expansion of the snippet counts from 1 again.
    LensOutcome resetCounter(const QString& name) const;
    // Presses "New Session in New Window" in the Claude app and, 1.6 s later, pastes the
    // snippet's expansion there (nothing when the item could not be pressed).
    void openInNewWindow(const QString& name, const LensPasting& via = LensPasting::installed()) const;

    // Writing. The built-in set is never written; nothing here touches abbreviations or counters.

    // Writes the snippet under name(from: `name`) into `set` ("Built-in" writes into "My lenses")
    // atomically, then removes the file of `replacing` when that was a user snippet stored
    // elsewhere (a rename or a move). Another snippet of the same name in the set is not
    // overwritten unless `overwrite`: the result says it exists, so the caller can ask. A name
    // that differs only in letter case from a file there (a hand-made "Foo.md") is that file.
    // A file that would be written over or removed but cannot be read whole is left as it is and
    // nothing is written. The file keeps the line ends of the one it replaces.
    LensSaved save(const QString& name, const QString& summary, const QString& body, const QString& set,
                   const std::optional<Lens>& replacing, bool overwrite = false) const;
    // Removes a user snippet's file; a built-in snippet stays.
    LensOutcome deleteLens(const Lens& lens) const;
    // Makes a set's folder in the user root. Refused: names that leave the folder or are blank,
    // the library's own "My lenses" and "Built-in", and a name that differs from an existing
    // set only in letter case. An existing set is no change.
    LensOutcome addSet(const QString& name) const;

    // The built-in snippets offered to the user: those lying in the built-in folder go to
    // "My lenses", those in its "fun" folder to "Fun"; by name within each.
    QList<LensDefault> defaults() const;
    // The names of every snippet of every set, switched off or not.
    QSet<QString> yourNames() const;
    // At each start: copies every default not offered before whose name the user lacks, and
    // records in ".defaults" what was offered, so a deleted default stays deleted. A ".defaults"
    // that cannot be read stops it (nothing copied, the file left alone).
    LensSeeding seedDefaults() const;
    // Puts back the missing defaults and returns the names the user has with other text; with
    // `replace` those get the built-in text too, each replaced in one step.
    QStringList restoreDefaults(bool replace) const;
    // Restores, then asks whether to reset the changed ones; returns the names reset.
    QStringList restoreDefaultsAsking() const;

    // The table behind active() and triggers(), kept per library while no listing it was
    // built from has changed; `version` tells a new table from the one before.
    struct ActiveTable {
        QStringList offSets;
        QList<quint64> generations; // the user root's listing, then each set's that is on
        QMap<QString, Lens> active;
        quint64 version = 0;
    };

private:
    const ActiveTable& activeTable() const;
    void report(const QString& problem) const;

    QString folder_;
    Env env_;
};
