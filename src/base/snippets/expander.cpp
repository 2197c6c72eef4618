/*
 * Keeps the last typed characters in lower case and hands a snippet to the paste route when they
 * end with its abbreviation. install() registers the key watch once trust is there, and handle()
 * takes each event through the Return step, the switches, the app in front, deletion, appending
 * and matching, in that order. buffer_ and marks_ change together: marks_ holds the UTF-16 offset
 * at which each visible character starts, so that deleting, trimming and the erase count go by
 * characters and not by code units.
 */
#include "base/snippets/expander.h"

#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/paste/paste_settings.h"
#include "platform/privacy.h"
#include "platform/workspace.h"

#include <QTextBoundaryFinder>

Expander::Deps Expander::Deps::process() { return wired::make<Deps>("Expander::Deps"); }

namespace {

// Return, Tab, Escape and the like, format characters, and the platform's private range for
// arrows, function and navigation keys: none of them is typed text.
bool typedText(const QString& characters)
{
    if (characters.isEmpty())
        return false;
    // Whole code points are tested, since half of a surrogate pair has no useful category. One
    // untyped character rejects the whole event.
    for (char32_t c : characters.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat == QChar::Other_Control || cat == QChar::Other_Format || (c >= 0xF700 && c <= 0xF8FF))
            return false;
    }
    return true;
}

bool ascii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QPointer<Expander> Expander::current_;

Expander::Expander(LensStore lenses, bool live, Deps deps, QObject* parent)
    : QObject(parent), lenses_(std::move(lenses)), deps_(std::move(deps))
{
    trusted_ = deps_.privacy && deps_.privacy->trusted();
    if (!live)
        return;
    current_ = this;
    if (trusted_) {
        install();
        return;
    }
    // The callback may run after this object is gone, hence the guarded pointer.
    if (deps_.whenTrusted)
        deps_.whenTrusted([guard = QPointer<Expander>(this)] {
            if (!guard)
                return;
            // setTrusted() may have recorded the trust already; the signal is then not sent twice,
            // but the watch still has to be installed.
            if (!guard->trusted_) {
                guard->trusted_ = true;
                emit guard->trustedChanged(true);
            }
            guard->install();
        });
}

Expander::~Expander()
{
    // The monitor's callback holds a plain pointer to this object, so it must be removed before
    // the object goes.
    if (monitor_ && deps_.monitors)
        deps_.monitors->remove(*monitor_);
    // A live expander made later has taken this place, and its entry must stay.
    if (current_ == this)
        current_ = nullptr;
}

Expander* Expander::current() { return current_.data(); }

void Expander::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    emit enabledChanged(on);
}

void Expander::setTrusted(bool trusted)
{
    if (trusted_ == trusted)
        return;
    trusted_ = trusted;
    emit trustedChanged(trusted);
}

void Expander::announce() { emit changed(); }

void Expander::install()
{
    // An edition without snippets watches nothing: no expansion and no numbering reset.
    if (!deps_.editionHasLenses || !deps_.monitors || monitor_)
        return;
    monitor_
        = deps_.monitors->addGlobal(platform::InputMask::keyDown, [this](const platform::InputEvent& e) { handle(e); });
}

void Expander::clear()
{
    buffer_.clear();
    marks_.clear();
}

void Expander::append(const QString& characters)
{
    const QString lower = characters.toLower();
    // Plain ASCII after plain ASCII is one character per unit; anything else is measured.
    if (ascii(lower) && (buffer_.isEmpty() || buffer_.back().unicode() < 0x80)) {
        for (qsizetype i = 0; i < lower.size(); ++i)
            marks_.append(buffer_.size() + i);
        buffer_ += lower;
    } else {
        // A combining mark or joiner can merge with the character before it, so the whole buffer
        // is measured again and not just the new part.
        buffer_ += lower;
        marks_.clear();
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, buffer_);
        for (qsizetype at = 0; at != -1 && at < buffer_.size(); at = f.toNextBoundary())
            marks_.append(at);
    }
    if (marks_.size() > bufferLimit) {
        // With 33 characters and a limit of 32, cut is marks_[1], the start of the second
        // character. The first goes whole, and the other marks move back by its length so that
        // they again count from 0.
        const qsizetype cut = marks_[marks_.size() - bufferLimit];
        buffer_.remove(0, cut);
        marks_.remove(0, marks_.size() - bufferLimit);
        for (qsizetype& m : marks_)
            m -= cut;
    }
}

// The number of characters the abbreviation covers at the end of the buffer; 0 when the
// buffer does not end with it at a character's start.
qsizetype Expander::matchLength(const QString& abbrevLower) const
{
    if (abbrevLower.isEmpty() || !buffer_.endsWith(abbrevLower))
        return 0;
    const qsizetype from = buffer_.size() - abbrevLower.size();
    // For the buffer "a;hi" and the abbreviation ";hi", from is 1; the walk back from mark 3 meets
    // it at index 1 and returns 4 - 1 = 3. If the marks step past from without meeting it, the
    // abbreviation would begin inside a character and does not match.
    for (qsizetype i = marks_.size() - 1; i >= 0; --i) {
        if (marks_[i] == from)
            return marks_.size() - i;
        if (marks_[i] < from)
            return 0;
    }
    return 0;
}

void Expander::handle(const platform::InputEvent& e)
{
    const bool chord = e.flags & anyChord;
    std::optional<platform::RunningApp> front;
    bool frontRead = false;
    // The app in front is looked up at most once per event, and only if a step needs it; front
    // keeps the answer for the paste below.
    auto inPrompt = [&] {
        if (!frontRead) {
            front = deps_.workspace ? deps_.workspace->frontmost() : std::nullopt;
            frontRead = true;
        }
        return front && front->bundleId && deps_.promptApps && deps_.promptApps().contains(*front->bundleId);
    };

    // A message sent: the next picture is number 1 again, whatever the snippet switches say.
    if (e.keyCode == returnKey && !chord && deps_.defaults && inPrompt()
        && paste_settings::lastPictureAt.get(*deps_.defaults) > 0) {
        paste_settings::restartNumbering(*deps_.defaults);
        if (deps_.log)
            deps_.log(QStringLiteral("pictures: numbering starts over"));
    }

    if (!enabled_ || !deps_.lensesOn || !deps_.lensesOn())
        return clear();
    // Shift is not among these flags, so capitals still count as typing. Past this line front is
    // known to hold an app.
    if ((e.flags & controlOptionCommand) || !inPrompt())
        return clear();
    if (e.keyCode == deleteKey) {
        if (!marks_.isEmpty()) {
            // The last mark is where the last character begins, so an emoji of several units goes
            // with one press, as it does in the message box.
            buffer_.truncate(marks_.last());
            marks_.removeLast();
        }
        return;
    }
    if (!typedText(e.characters))
        return clear();
    append(e.characters);

    const QList<LensTrigger> triggers = lenses_.triggers();
    // Comparing the data address is enough because triggers_ shares the old list and keeps its
    // memory in use: a different list cannot turn up at the same address. The lower-casing is thus
    // repeated only when the store hands out another list.
    if (triggers.constData() != triggers_.constData() || triggers.size() != triggers_.size()) {
        triggers_ = triggers;
        lowered_.clear();
        lowered_.reserve(triggers.size());
        for (const LensTrigger& t : triggers)
            lowered_.append(t.abbrev.toLower());
    }
    for (qsizetype i = 0; i < triggers_.size(); ++i) {
        const qsizetype n = matchLength(lowered_[i]);
        if (n == 0)
            continue;
        // Emptied before the lookup, so the same typed characters cannot fire again, even when
        // there is no text to paste.
        clear();
        const std::optional<QString> text = lenses_.expansion(triggers_[i].name);
        if (!text)
            return;
        if (!deps_.paste) {
            if (deps_.log)
                deps_.log(QStringLiteral("snippet: the paste route is not available in this build"));
            return;
        }
        deps_.paste(*text, int(n), front->pid);
        return;
    }
}
