// The snippet window's model: loading, writing and deleting snippets, and the sets column.
#include "base/snippets/lens_editor.h"

#include "base/foundation/clock.h"
#include "base/shell/log.h"

namespace {

// Spaces and tabs only: a line break typed into a name is the user's to see.
QString trimBlanks(const QString& text)
{
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // The two ends stop at each other, so text of blanks alone gives an empty string. " a b"
    // followed by a tab gives "a b": blanks inside stay.
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

LensEditor::LensEditor(LensStore store, QObject* parent) : LensEditor(std::move(store), Deps{}, parent) {}

LensEditor::LensEditor(LensStore store, Deps deps, QObject* parent)
    : QObject(parent), store_(std::move(store)), deps_(std::move(deps))
{
    // Filled in here so that the other methods can call log without testing it.
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
}

const LensPasting& LensEditor::pasting() const { return deps_.pasting ? *deps_.pasting : LensPasting::installed(); }

// For fields that are not part of the snippet, such as the search text: unlike edit(), it leaves
// dirty_ alone.
void LensEditor::assign(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void LensEditor::setSet(const QString& set) { assign(set_, set); }

void LensEditor::edit(QString& field, const QString& text)
{
    // Equal text stops here, so a view that writes back the value it was just given does not mark
    // the form as edited.
    if (field == text)
        return;
    field = text;
    dirty_ = true;
    emit changed();
}

void LensEditor::editName(const QString& text) { edit(name_, text); }

void LensEditor::editAbbrev(const QString& text) { edit(abbrev_, text); }

void LensEditor::editSummary(const QString& text) { edit(summary_, text); }

void LensEditor::editBody(const QString& text) { edit(body_, text); }

void LensEditor::setNewSetName(const QString& text) { assign(newSetName_, text); }
void LensEditor::setSearch(const QString& text) { assign(search_, text); }

void LensEditor::bumpVersion()
{
    // A new version tells views that the store's contents changed, which none of the fields here
    // would show.
    ++version_;
    emit changed();
}

void LensEditor::report(const QString& problem)
{
    if (problem_ == problem)
        return;
    problem_ = problem;
    emit changed();
}

// Replaces the whole form with the stored state of the given snippet, or empties it for none.
// Unsaved text is dropped without a question, so a caller that wants to keep it must save first.
void LensEditor::pick(const std::optional<Lens>& lens)
{
    selected_ = lens;
    unreadable_.reset();
    if (lens) {
        name_ = lens->name;
        abbrev_ = store_.abbreviation(lens->name);
        const LensRead file = LensStore::read(*lens);
        summary_ = file.parts.summary;
        body_ = file.parts.body;
        // The parts shown may then be incomplete; canSave() refuses while this is set, so that
        // they do not replace the file.
        if (!file.whole())
            unreadable_ = file.problem;
    } else {
        name_.clear();
        abbrev_.clear();
        summary_.clear();
        body_.clear();
    }
    dirty_ = false;
    // Any earlier problem is cleared here, which is why a method that calls pick() has to report
    // its own problem afterwards.
    problem_.clear();
    emit changed();
}

void LensEditor::newLens()
{
    selected_.reset();
    unreadable_.reset();
    name_.clear();
    abbrev_.clear();
    summary_.clear();
    body_.clear();
    // No selection together with dirty_ is what pane() reads as a new snippet; pick() with none
    // leaves dirty_ false and gives the placeholder instead.
    dirty_ = true;
    problem_.clear();
    // A new snippet is always written into one of the user's sets.
    if (set_ == LensStore::builtIn)
        set_ = LensStore::mine;
    emit changed();
}

LensSaved LensEditor::save(bool overwrite)
{
    QString name = trimBlanks(name_);
    // With the name left blank, the store derives one from the abbreviation.
    if (name.isEmpty())
        name = LensStore::name(abbrev_);
    const LensSaved saved = store_.save(name, summary_, body_, set_, selected_, overwrite);
    if (!saved.ok()) {
        // The form keeps its text; a name with nothing to save by is the disabled button's to say.
        if (saved.status != LensSaved::Status::noName && saved.status != LensSaved::Status::exists)
            report(saved.problem);
        return saved;
    }
    const Lens& lens = *saved.lens;
    // An empty abbreviation is stored as a semicolon and the name: "formal" gets ";formal". The
    // name is the one the store returned, not the text typed.
    const QString abbrev = abbrev_.isEmpty() ? u';' + lens.name : abbrev_;
    // Taken before pick() below replaces selected_, so that after a rename the store still learns
    // the former name.
    const std::optional<QString> was = selected_ ? std::optional<QString>(selected_->name) : std::nullopt;
    const LensOutcome stored = store_.setAbbreviation(lens.name, abbrev, was);
    set_ = lens.group;
    ++version_;
    // pick() reads the abbreviation back from the store, so it has to come after
    // setAbbreviation(). Its signal also announces the new set and version.
    pick(lens);
    deps_.log(QStringLiteral("lens saved: ") + lens.id());
    // The snippet itself is saved at this point even if its abbreviation was not; the result still
    // says saved, and the problem is shown beside it.
    if (!stored.ok())
        report(stored.problem);
    return saved;
}

void LensEditor::deleteLens()
{
    // Built-in snippets are turned away here, whatever the view offers.
    if (!selected_ || selected_->group == LensStore::builtIn)
        return;
    const LensOutcome outcome = store_.deleteLens(*selected_);
    if (!outcome.ok()) {
        // On failure the selection and the form stay as they are, so the user can try again.
        report(outcome.problem);
        return;
    }
    ++version_;
    pick(std::nullopt);
}

QList<LensSetRow> LensEditor::setRows() const
{
    const QSet<QString> off = store_.offSets();
    QList<LensSetRow> rows;
    for (const QString& set : store_.sets())
        rows.append({set, shownSetName(set),
                     set == LensStore::builtIn ? QStringLiteral("shippingbox") : QStringLiteral("folder"),
                     int(store_.lenses(set).size()), !off.contains(set)});
    return rows;
}

void LensEditor::chooseSet(const QString& set)
{
    set_ = set;
    pick(std::nullopt);
}

void LensEditor::switchSet(const QString& set, bool on)
{
    // The store records the sets that are off, so switching one on means removing it from that
    // list, and a set not listed counts as on.
    QSet<QString> off = store_.offSets();
    if (on)
        off.remove(set);
    else
        off.insert(set);
    store_.setOffSets(off);
    bumpVersion();
}

void LensEditor::addSet()
{
    const QString name = trimBlanks(newSetName_);
    if (name.isEmpty())
        return;
    const LensOutcome outcome = store_.addSet(name);
    if (!outcome.ok()) {
        report(outcome.problem);
        return;
    }
    // The editor keeps what it holds: a following save writes it into the new set.
    newSetName_.clear();
    // Set directly and not through chooseSet(), which would empty the form.
    set_ = name;
    problem_.clear();
    bumpVersion();
}

void LensEditor::restoreDefaults()
{
    store_.restoreDefaultsAsking();
    bumpVersion();
}

QString LensEditor::shownSetName(const QString& set)
{
    // Only the label differs; the other methods go on using the stored set name.
    return set == LensStore::mine ? QStringLiteral("My snippets") : set;
}

QList<Lens> LensEditor::shownLenses() const
{
    const QList<Lens> all = store_.lenses(set_);
    const QString wanted = search_.toLower();
    if (wanted.isEmpty())
        return all;
    QList<Lens> out;
    // Lens names are already lower case, so they are compared as they are. The file is read only
    // when the name does not match, which spares a read for each hit by name.
    for (const Lens& lens : all)
        if (lens.name.contains(wanted) || LensStore::read(lens).parts.summary.toLower().contains(wanted))
            out.append(lens);
    return out;
}

std::optional<QString> LensEditor::emptySetLine() const
{
    // The set is looked at without the search filter, so a search that finds nothing does not
    // bring up this line.
    if (!store_.lenses(set_).isEmpty())
        return std::nullopt;
    return set_ == LensStore::builtIn ? QStringLiteral("No built-in snippets found.")
                                      : QStringLiteral("Empty set. + to add a snippet.");
}

void LensEditor::chooseLens(const std::optional<QString>& id)
{
    // The id is looked for in the current set only. An unknown id ends like none at all, with the
    // form emptied.
    if (id)
        for (const Lens& lens : store_.lenses(set_))
            if (lens.id() == *id)
                return pick(lens);
    pick(std::nullopt);
}

LensEditor::Pane LensEditor::pane() const
{
    if (!selected_)
        return dirty_ ? Pane::newSnippet : Pane::placeholder;
    // A selected snippet decides the pane by its own set, not by set_, and unsaved edits make no
    // difference.
    return selected_->group == LensStore::builtIn ? Pane::builtInSnippet : Pane::userSnippet;
}

QString LensEditor::abbrevPlaceholder() const { return name_.isEmpty() ? QStringLiteral(";name") : u';' + name_; }

QString LensEditor::trigger() const
{
    if (!abbrev_.isEmpty())
        return abbrev_;
    return abbrevPlaceholder();
}

std::optional<QString> LensEditor::clashNote() const
{
    // With no abbreviation typed, the default built from the name is checked, so a clash shows
    // before saving: the name "formal" is checked as ";formal".
    const QString checked = abbrev_.isEmpty() ? u';' + name_ : abbrev_;
    const QStringList names = store_.clashes(checked, name_);
    if (names.isEmpty())
        return std::nullopt;
    return QStringLiteral("Also used by ") + names.join(QStringLiteral(", "))
           + QStringLiteral(": the longer or first one wins");
}

bool LensEditor::canSave() const
{
    // Three things are needed: an edit, a file that was read whole, and a name or an abbreviation
    // that yields one.
    return dirty_ && !unreadable_ && !(name_.isEmpty() && LensStore::name(abbrev_).isEmpty());
}

std::optional<QString> LensEditor::unreadableLine() const
{
    if (!unreadable_ || !selected_)
        return std::nullopt;
    return QStringLiteral("%1 can't be read whole (%2), so it is not shown here and is never saved over.")
        .arg(selected_->url, *unreadable_);
}

std::optional<qint64> LensEditor::counterCount() const
{
    if (!body_.contains(QStringLiteral("{n}")) || !selected_)
        return std::nullopt;
    const std::optional<LensCounter> counter = store_.counter(selected_->name);
    if (!counter)
        return std::nullopt;
    const double now = (deps_.clock ? *deps_.clock : foundation::Clock::system()).nowSeconds();
    // The count is offered only within 300 seconds of the last use: a counter used at 1000 shows
    // at 1299 and no longer at 1300. A count of 0 or less has nothing to restart.
    if (now - counter->at >= 300 || counter->n <= 0)
        return std::nullopt;
    return counter->n;
}

QString LensEditor::counterLabel(qint64 n) { return QStringLiteral("Restart at 1 (now %1)").arg(n); }

void LensEditor::resetCounter()
{
    if (!selected_)
        return;
    const LensOutcome outcome = store_.resetCounter(selected_->name);
    if (!outcome.ok())
        report(outcome.problem);
    // Raised after a failure as well, so the views read the counter again and show what the store
    // really holds.
    bumpVersion();
}

void LensEditor::pasteIntoClaude()
{
    if (!selected_)
        return;
    if (!pasting().paste) {
        deps_.log(QStringLiteral("snippets: pasting into Claude: not available in this build"));
        return;
    }
    // The stored snippet, as the expander would use it: unsaved edits are not sent.
    if (const std::optional<QString> text = store_.expansion(selected_->name))
        pasting().paste(*text);
}

void LensEditor::newClaudeSession()
{
    if (!selected_)
        return;
    const LensPasting& via = pasting();
    if (!via.available()) {
        deps_.log(QStringLiteral("snippets: a new Claude session with a snippet: not available in this build"));
        return;
    }
    // The paste follows whether or not the press worked; the press logs its own failure.
    via.pressMenuItem(QStringLiteral("New Session"));
    foundation::Scheduler& scheduler = via.scheduler ? *via.scheduler : foundation::Scheduler::main();
    // The task holds copies of the store, the name and the paste function, so it does not depend
    // on the editor still existing or on the selection staying the same. The text is expanded when
    // the pause is over, not when the button is pressed.
    scheduler.after(newSessionPauseMs, [store = store_, name = selected_->name, paste = via.paste] {
        if (const std::optional<QString> text = store.expansion(name))
            paste(*text);
    });
}

void LensEditor::newClaudeWindow()
{
    if (selected_)
        store_.openInNewWindow(selected_->name, pasting());
}

QString LensEditor::usageLine(bool triggersTyped) const
{
    // The caller says whether typed triggers work on this desktop; if they do not, the line points
    // to the menu and still names the trigger, so that nobody waits for it to act.
    if (triggersTyped)
        return QStringLiteral("Type ") + trigger()
               + QStringLiteral(" in Claude's message box and it becomes this text. You still press Enter.");
    return QStringLiteral("Pick it from the Snippets menu to paste this text into Claude. Typing ") + trigger()
           + QStringLiteral(" does nothing here: this desktop gives no app the keys typed in another.");
}
