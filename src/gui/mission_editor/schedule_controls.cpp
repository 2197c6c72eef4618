/*
 * Shows a mission draft's schedule as labelled rows and turns each user change into an edit of
 * that draft. It keeps no draft of its own: a control's signal goes to edit(), which reads the
 * current draft, changes a copy, writes it back and calls refresh(). refresh() then sets the
 * controls from the draft and shows the rows that ScheduleRows picks for the quick or the form
 * style. The date and time fields also signal when code sets them, so refresh() must block them or
 * it would trigger edits itself.
 */
#include "gui/mission_editor/schedule_controls.h"

#include "base/mission_editor/schedule_rows.h"
#include "gui/mission_editor/custom_repeat_view.h"
#include "gui/mission_editor/labeled_row.h"
#include "gui/shell/look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Each entry's tag is stored as item data, so the rest of the code works with tags and does not
// depend on the order of the entries.
QComboBox* picker(const QList<ScheduleRows::Entry>& entries, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const ScheduleRows::Entry& e : entries)
        c->addItem(e.text, e.tag);
    return c;
}

// A tag with no entry gives index -1, which leaves the box with nothing selected.
void choose(QComboBox* c, int tag)
{
    const int i = c->findData(tag);
    if (i != c->currentIndex()) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(i);
    }
}

int tagOf(QComboBox* c, int index) { return c->itemData(index).toInt(); }

} // namespace

// The read callback must already work when this is called, because the constructor ends in
// refresh(), which uses it.
ScheduleControls::ScheduleControls(Style style, Read read, Write write, QWidget* parent)
    : QWidget(parent), style_(style), read_(std::move(read)), write_(std::move(write))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::small);
    const bool quick = style_ == Style::quick;

    start_ = picker(ScheduleRows::starts(quick), this);
    start_->setObjectName(QStringLiteral("start"));
    startRow_ = static_cast<LabeledRow*>(addRow(QStringLiteral("start"), QStringLiteral("Starts"), start_));
    // Tag 1 means start now and another tag means start at a date; refresh() maps the flag back
    // the same way. activated fires for the user's choice and not for setCurrentIndex().
    connect(start_, &QComboBox::activated, this,
            [this](int i) { edit([&](MissionDraft& d) { d.startNow = tagOf(start_, i) == 1; }); });

    startAt_ = new QDateTimeEdit(this);
    startAt_->setObjectName(QStringLiteral("startAt"));
    startAt_->setCalendarPopup(true);
    // The date follows the locale's short form, while the time is in 24-hour form in every locale.
    startAt_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + u' ' + QStringLiteral("HH:mm"));
    addRow(QStringLiteral("startAt"), QString(), startAt_);
    connect(startAt_, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& t) { edit([&](MissionDraft& d) { d.startAt = t; }); });

    repeat_ = picker(ScheduleRows::presets(), this);
    repeat_->setObjectName(QStringLiteral("repeat"));
    addRow(QStringLiteral("repeat"), QStringLiteral("Repeat"), repeat_);
    connect(repeat_, &QComboBox::activated, this,
            [this](int i) { edit([&](MissionDraft& d) { d.schedule = tagOf(repeat_, i); }); });

    // The form's control carries its own caption; the quick edit's sits in a row named "Every".
    custom_ = new CustomRepeatView(!quick, this);
    custom_->setObjectName(QStringLiteral("custom"));
    if (quick) {
        addRow(QStringLiteral("custom"), QStringLiteral("Every"), custom_);
    } else {
        // Marked by hand because addRow() is not used here; row("custom") then finds the control
        // in both styles.
        custom_->setProperty("row", QStringLiteral("custom"));
        v->addWidget(custom_);
    }
    // Number and unit go in as one edit, so the draft is never written with a new number beside
    // the old unit.
    connect(custom_, &CustomRepeatView::edited, this, [this](int n, const QString& unit) {
        edit([&](MissionDraft& d) {
            d.customN = n;
            d.customUnit = unit;
        });
    });

    at_ = new QTimeEdit(this);
    at_->setObjectName(QStringLiteral("at"));
    addRow(QStringLiteral("at"), QStringLiteral("At"), at_);
    // Only the time part of the draft's value is replaced, and seconds are dropped: 09:30:45 is
    // stored as 09:30:00.
    connect(at_, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { edit([&](MissionDraft& d) { d.time.setTime(QTime(t.hour(), t.minute())); }); });

    on_ = picker(ScheduleRows::weekdays(), this);
    on_->setObjectName(QStringLiteral("on"));
    addRow(QStringLiteral("on"), QStringLiteral("On"), on_);
    connect(on_, &QComboBox::activated, this,
            [this](int i) { edit([&](MissionDraft& d) { d.weekday = tagOf(on_, i); }); });

    endRepeat_ = picker(ScheduleRows::ends(), this);
    endRepeat_->setObjectName(QStringLiteral("endRepeat"));
    addRow(QStringLiteral("endRepeat"), QStringLiteral("End repeat"), endRepeat_);
    connect(endRepeat_, &QComboBox::activated, this,
            [this](int i) { edit([&](MissionDraft& d) { d.ends = tagOf(endRepeat_, i) == 1; }); });

    endAt_ = new QDateEdit(this);
    endAt_->setObjectName(QStringLiteral("endAt"));
    endAt_->setCalendarPopup(true);
    addRow(QStringLiteral("endAt"), QString(), endAt_);
    // Replaces the day and leaves the time of day in endAt as it was.
    connect(endAt_, &QDateEdit::dateChanged, this,
            [this](const QDate& day) { edit([&](MissionDraft& d) { d.endAt.setDate(day); }); });

    refresh();
}

// The name goes into the "row" property that row() searches by; the field keeps its own object
// name. The result is always a LabeledRow, which the cast for startRow_ in the constructor relies
// on.
QWidget* ScheduleControls::addRow(const QString& name, const QString& label, QWidget* field)
{
    auto* r = new LabeledRow(label, field, this);
    r->setProperty("row", name);
    layout()->addWidget(r);
    return r;
}

// Looks at direct children alone, so a widget nested inside a row cannot match. Returns null for
// an unknown name.
QWidget* ScheduleControls::row(const QString& name) const
{
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("row").toString() == name)
            return w;
    return nullptr;
}

// The draft is read afresh for each change, so what other fields wrote in the meantime, such as a
// title, survives when the whole draft is written back. The redraw is needed because one value can
// change which rows show.
void ScheduleControls::edit(const std::function<void(MissionDraft&)>& change)
{
    MissionDraft d = read_();
    change(d);
    write_(d);
    refresh();
}

void ScheduleControls::refresh()
{
    const MissionDraft& d = read_();
    const ScheduleRows rows = style_ == Style::quick ? ScheduleRows::quick(d) : ScheduleRows::form(d);
    const bool quick = style_ == Style::quick;

    startRow_->setLabel(quick ? QStringLiteral("Runs") : ScheduleRows::startLabel(d.kind));
    choose(start_, d.startNow ? 1 : 0);
    {
        // The earliest moment offered is the present one, taken at each redraw.
        const QSignalBlocker block(startAt_);
        const QDateTime now = QDateTime::currentDateTime();
        // Raising the minimum can push the field's value up to now, and the blocker keeps that
        // from reaching the draft: at 10:00, a draft start of 09:00 stays 09:00. The moment is
        // taken once so that the minimum and the test below agree.
        startAt_->setMinimumDateTime(now);
        if (d.startAt.isValid() && startAt_->dateTime() != d.startAt && d.startAt >= now)
            startAt_->setDateTime(d.startAt);
    }
    choose(repeat_, d.schedule);
    custom_->setValue(d.customN, d.customUnit);
    {
        const QLocale clock = ScheduleRows::timeLocale();
        const QSignalBlocker block(at_);
        // Hours and minutes only, whatever the locale's short form adds.
        QString format = clock.timeFormat(QLocale::ShortFormat);
        // Both separators are covered: "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP" becomes "h:mm
        // AP".
        format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
        if (at_->locale() != clock)
            at_->setLocale(clock);
        if (at_->displayFormat() != format)
            at_->setDisplayFormat(format);
        // Seconds are cut off here as in the edit handler, so 09:30:45 matches a field showing
        // 09:30 and the field is not reset. Without a valid time the field shows 08:00, and the
        // blocker keeps that default out of the draft.
        const QTime t = d.time.isValid() ? QTime(d.time.time().hour(), d.time.time().minute()) : QTime(8, 0);
        if (at_->time() != t)
            at_->setTime(t);
    }
    choose(on_, d.weekday);
    choose(endRepeat_, d.ends ? 1 : 0);
    {
        const QSignalBlocker block(endAt_);
        // Whole days are compared, so an end at 08:00 today is still accepted at 10:00.
        const QDate today = QDate::currentDate();
        endAt_->setMinimumDate(today);
        if (d.endAt.isValid() && endAt_->date() != d.endAt.date() && d.endAt.date() >= today)
            endAt_->setDate(d.endAt.date());
    }

    // These names must match the "row" properties set in the constructor; the loop below passes
    // over a name that has no row.
    const std::pair<const char*, bool> shown[] = {
        {"start", rows.start},
        {"startAt", rows.startDate},
        {"repeat", rows.repeat},
        {"custom", rows.custom},
        {"at", rows.at},
        {"on", rows.on},
        {"endRepeat", rows.endRepeat},
        {"endAt", rows.endDate},
    };
    // isHidden() reports the row's own state, whereas isVisible() would be false for every row
    // while the parent is not on screen, as during construction. A row is touched only on a
    // mismatch, for example when it is hidden and should be visible.
    for (const auto& [name, visible] : shown)
        if (QWidget* r = row(QString::fromLatin1(name)); r && r->isHidden() == visible)
            r->setVisible(visible);
}
