/*
 * Lays out a settings pane from top to bottom as a column of boxes. Opening a section points rows_
 * at a new box, and the control methods build a widget, connect its callback and add it there as a
 * row; footers go into the outer column, beneath the box. Starting values are passed in at
 * creation and the user's changes go out through the callbacks, so the form stores no settings
 * itself. Object names come from labels, so two controls with one label in the same form share a
 * name unless the caller gives another.
 */
#include "gui/settings/settings_form.h"

#include "gui/shell/choice_radio.h"
#include "gui/shell/field_box.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"
#include "gui/usage/segmented_picker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    Shown::setText(l, text);
    l->setWordWrap(true);
    return l;
}

// The label has stretch 1, so a control with stretch 2 gets about two thirds of the row and one
// with 1 about half. With 0 the label takes the spare width.
QWidget* labelled(const QString& label, QWidget* control, QWidget* parent, int stretch = 0)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Look::Space::large);
    QLabel* l = rowLabel(label, row);
    l->setBuddy(control);
    h->addWidget(l, 1);
    h->addWidget(control, stretch);
    control->setParent(row);
    return row;
}

// A switch's words: a click on them works the switch.
class ToggleWords final : public QLabel {
public:
    ToggleWords(QCheckBox* box, QWidget* parent) : QLabel(parent), box_(box) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Goes through the box's own click, so its toggled signal and the form's callback run just
        // as for a click on the box.
        if (box_ && box_->isEnabled())
            box_->click();
    }

private:
    // Becomes null if the box is destroyed before its words.
    QPointer<QCheckBox> box_;
};

} // namespace

QIcon swatch(const Palette::Tone& tone, const QPalette& palette)
{
    // Drawn once per colour: the pickers that show them are drawn anew after every change.
    static QHash<QRgb, QIcon> kept;
    // The tone is resolved first and the cache keyed by the resulting RGBA, so a tone that differs
    // between two palettes gets an icon for each. Entries stay for the life of the process.
    const QColor color = tone.in(palette);
    if (const auto it = kept.constFind(color.rgba()); it != kept.constEnd())
        return *it;
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap px(QSize(12, 12) * dpr);
        // Makes the painter work in a 12 by 12 space at both densities, so the same ellipse fits
        // the 12-pixel and the 24-pixel pixmap.
        px.setDevicePixelRatio(dpr);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        icon.addPixmap(px);
    }
    kept.insert(color.rgba(), icon);
    return icon;
}

QString SettingsForm::nameFor(const QString& label) { return QStringLiteral("setting:") + label; }

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(Look::Margin::page);
    column_->setSpacing(Look::Space::small);
}

void SettingsForm::section(const std::optional<QString>& header)
{
    // The gap goes between sections; the first one starts at the page margin.
    if (column_->count() > 0)
        column_->addSpacing(Look::Space::large);
    if (header) {
        auto* h = new QLabel(this);
        Shown::setText(h, *header);
        h->setFont(Look::font(font(), Look::Text::headline));
        column_->addWidget(h);
    }
    auto* content = new QWidget;
    // From here on rows go to this box, and earlier boxes can no longer be added to.
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(Look::Margin::card);
    rows_->setSpacing(Look::Space::medium);
    column_->addWidget(fieldBox(content, 8, true));
}

void SettingsForm::footer(const QString& text)
{
    auto* l = new QLabel(this);
    Shown::setText(l, text);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(l, Palette::secondary());
    l->setObjectName(QStringLiteral("footer"));
    // Leaves rows_ alone, so a row added after a footer without a new section still joins the box
    // above that footer.
    column_->addWidget(l);
}

void SettingsForm::addRow(QWidget* row)
{
    // A row added before any section opens one without a heading.
    if (!rows_)
        section();
    // The divider is put in ahead of a row when something is already there, so neither the top nor
    // the bottom of a box has a stray line.
    if (rows_->count() > 0)
        rows_->addWidget(Look::divider(nullptr));
    rows_->addWidget(row);
}

QCheckBox* SettingsForm::toggle(const QString& text, bool on, bool enabled, std::function<void(bool)> changed,
                                const QString& help)
{
    // The box and its words apart, so a long label wraps to the form's width; a click on the
    // words works the box, as it would on the box's own text.
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Look::Space::small);
    auto* box = new QCheckBox(row);
    box->setObjectName(nameFor(text));
    box->setAccessibleName(Shown::words(text));
    // Set before toggled is connected, so the starting state does not reach the callback. A later
    // setChecked from code that flips the box does reach it.
    box->setChecked(on);
    box->setEnabled(enabled);
    auto* words = new ToggleWords(box, row);
    Shown::setText(words, text);
    words->setWordWrap(true);
    words->setBuddy(box);
    words->setEnabled(enabled);
    words->setObjectName(QStringLiteral("words"));
    h->addWidget(box, 0, Qt::AlignTop);
    h->addWidget(words, 1);
    if (!help.isEmpty()) {
        Shown::setToolTip(box, help);
        Shown::setToolTip(words, help);
    }
    connect(box, &QCheckBox::toggled, this, [changed = std::move(changed)](bool v) {
        if (changed)
            changed(v);
    });
    addRow(row);
    return box;
}

// The box carries no text of its own, so its label is read back from the accessible name that
// toggle() gave it.
QString SettingsForm::words(const QCheckBox* box) { return box ? box->accessibleName() : QString(); }

QComboBox* SettingsForm::picker(const QString& label, const QList<Option>& options, const QString& chosen,
                                std::function<void(const QString&)> picked, bool enabled, const QString& help)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(nameFor(label));
    // Closed, the picker is as wide as its longest option up to a cap, so a chosen option reads
    // whole ("PocketSphinx (English) · installed"); past the cap the open list shows it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width in characters is held between 18 and 40: a longest label of 10 gives 18, one of 25
    // gives 25 and one of 60 gives 40.
    qsizetype longest = 18;
    for (const Option& o : options)
        longest = std::max(longest, Shown::words(o.label).size());
    combo->setMinimumContentsLength(int(std::min<qsizetype>(longest, 40)));
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    // Stays -1 when no option matches, which leaves the closed picker blank instead of showing a
    // choice that is not the stored one.
    int selected = -1;
    QString group;
    for (const Option& o : options) {
        // A heading is added only where the group differs from the option before, so options of
        // one group must stand together. Groups "", "A", "A", "B" give one heading before the
        // first "A" and one before "B"; a later "A" would get its heading again. The group "-"
        // draws a bare line, and a return to the empty group draws nothing.
        if (o.group != group) {
            group = o.group;
            if (group == QLatin1String("-")) {
                combo->insertSeparator(combo->count());
            } else if (!group.isEmpty()) {
                // A group's heading: shown, never chosen.
                combo->addItem(Shown::words(group));
                if (QStandardItem* item = model ? model->item(combo->count() - 1) : nullptr) {
                    item->setFlags(Qt::NoItemFlags);
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                }
            }
        }
        QIcon icon;
        if (o.dot)
            icon = swatch(*o.dot, palette());
        else if (!o.icon.isEmpty())
            icon = Symbols::icon(o.icon);
        combo->addItem(icon, Shown::words(o.label), o.value);
        // Headings and lines take up indexes too, so the position comes from the item count and
        // not from the option's place in the list. With groups "" and "A" the second option sits
        // at index 2, after the heading at 1. If a value occurs twice, the first one is selected.
        if (o.value == chosen && selected < 0)
            selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
    combo->setEnabled(enabled);
    if (!help.isEmpty())
        Shown::setToolTip(combo, help);
    // activated comes only from the user's choice, so setCurrentIndex above does not run the
    // callback. Choosing the current option again does.
    connect(combo, &QComboBox::activated, this, [combo, picked = std::move(picked)](int i) {
        const QVariant v = combo->itemData(i);
        // Headings and lines were added without data, so theirs is invalid. An option whose value
        // is an empty string is still valid and is reported.
        if (picked && v.isValid())
            picked(v.toString());
    });
    // In the column the segments and fields take, so every pane's controls line up.
    addRow(labelled(label, combo, this, 2));
    return combo;
}

SegmentedPicker* SettingsForm::segments(const QString& label, const QList<Option>& options, const QString& chosen,
                                        std::function<void(const QString&)> picked, const QString& help)
{
    QList<UsagePeriods::Period> tags;
    for (const Option& o : options)
        tags.append({o.value, o.label});
    auto* s = new SegmentedPicker(tags, chosen, this);
    // The function is connected directly, without a wrapper that tests it, so an empty one must
    // not be connected: calling it would throw.
    if (picked)
        connect(s, &SegmentedPicker::picked, this, std::move(picked));
    s->setObjectName(nameFor(label));
    if (!help.isEmpty())
        Shown::setToolTip(s, help);
    addRow(labelled(label, s, this, 2));
    return s;
}

QWidget* SettingsForm::radios(const QString& label, const QList<Option>& options, const QString& chosen,
                              std::function<void(const QString&)> picked)
{
    auto* box = new QWidget(this);
    box->setObjectName(nameFor(label));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Look::Space::tight);
    v->addWidget(rowLabel(label, box));
    auto* group = new QButtonGroup(box);
    for (const Option& o : options) {
        auto* r = new ChoiceRadio(box);
        Shown::setText(r, o.label);
        r->setObjectName(nameFor(label) + QLatin1Char(':') + o.value);
        r->setChecked(o.value == chosen);
        group->addButton(r);
        v->addWidget(r);
        // clicked, not toggled, so one choice runs the callback once and the button that turns off
        // stays silent. Each button holds its own copy of the callback and value.
        connect(r, &QRadioButton::clicked, this, [picked, value = o.value] {
            if (picked)
                picked(value);
        });
    }
    addRow(box);
    return box;
}

QWidget* SettingsForm::choices(const QString& label, const QList<Choice>& options, const QString& chosen,
                               std::function<void(const QString&)> picked, const QString& name)
{
    // A separate name keeps two lists with the same label apart: label "Model" with name "Guide
    // model" gives "setting:Guide model", and the buttons add a colon and their value to it. The
    // accessible name still comes from the label.
    const QString id = nameFor(name.isEmpty() ? label : name);
    auto* box = new QWidget(this);
    box->setObjectName(id);
    box->setAccessibleName(Shown::words(label));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Look::Space::medium);
    // Needed for exclusivity: each button sits in a row widget of its own, and Qt's automatic
    // exclusion works only among buttons with the same parent.
    auto* group = new QButtonGroup(box);
    for (const Choice& o : options) {
        auto* row = new QWidget(box);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Look::Space::small);
        auto* r = new ChoiceRadio(row);
        r->setObjectName(id + QLatin1Char(':') + o.value);
        r->setAccessibleName(Shown::words(o.name));
        r->setChecked(o.value == chosen);
        group->addButton(r);
        auto* words = new QWidget(row);
        auto* lines = new QVBoxLayout(words);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* title = rowLabel(o.name, words);
        title->setBuddy(r);
        auto* note = rowLabel(o.note, words);
        note->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(note, Palette::secondary());
        lines->addWidget(title);
        lines->addWidget(note);
        h->addWidget(r, 0, Qt::AlignTop);
        h->addWidget(words, 1);
        v->addWidget(row);
        connect(r, &QRadioButton::clicked, this, [picked, value = o.value] {
            if (picked)
                picked(value);
        });
    }
    addRow(box);
    return box;
}

QLineEdit* SettingsForm::field(const QString& label, const QString& text, bool secret,
                               std::function<void(const QString&)> edited, const QString& placeholder)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(nameFor(label));
    e->setAccessibleName(Shown::words(label));
    e->setText(text);
    // Hides the characters on screen only; the callback still receives the plain text.
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    if (!placeholder.isEmpty())
        Shown::setPlaceholder(e, placeholder);
    // textEdited follows the user's typing and not setText, so filling the field from code does
    // not run the callback.
    connect(e, &QLineEdit::textEdited, this, [edited = std::move(edited)](const QString& t) {
        if (edited)
            edited(t);
    });
    addRow(labelled(label, e, this, 2));
    return e;
}

QPushButton* SettingsForm::button(const QString& text, std::function<void()> pressed)
{
    auto* b = new QPushButton(this);
    Shown::setText(b, text);
    // Taken from the first text, so a button that is relabelled later, as packagesPane does while
    // saving, keeps its object name.
    b->setObjectName(nameFor(text));
    connect(b, &QPushButton::clicked, this, [pressed = std::move(pressed)] {
        if (pressed)
            pressed();
    });
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(b);
    // Takes up the rest of the row, so the button keeps its natural width at the left.
    h->addStretch(1);
    b->setParent(row);
    addRow(row);
    return b;
}

QLabel* SettingsForm::value(const QString& label, const QString& value, const QString& help)
{
    auto* v = new QLabel(this);
    Shown::setText(v, value);
    v->setObjectName(nameFor(label));
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!help.isEmpty())
        Shown::setToolTip(v, help);
    addRow(labelled(label, v, this, 1));
    return v;
}

QLabel* SettingsForm::note(const QString& text)
{
    auto* l = new QLabel(this);
    Shown::setText(l, text);
    l->setWordWrap(true);
    l->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(l, Palette::secondary());
    l->setObjectName(QStringLiteral("note"));
    // Goes into the box as a row with its divider, unlike a footer, which stands below the box.
    addRow(l);
    return l;
}

QLabel* SettingsForm::subheader(const QString& text)
{
    auto* l = new QLabel(this);
    Shown::setText(l, text);
    l->setFont(Look::font(font(), Look::Text::caption, QFont::DemiBold));
    Look::tint(l, Palette::secondary());
    l->setContentsMargins(0, Look::Space::tight, 0, 0);
    l->setObjectName(QStringLiteral("subheader"));
    if (!rows_)
        section();
    // Added without addRow, so no divider separates it from the rows above. It still counts as an
    // item, so the row after it gets one.
    rows_->addWidget(l);
    return l;
}

void SettingsForm::widget(QWidget* w) { addRow(w); }

// Takes the spare height, so the boxes stay at the top. Call it last, since a section added
// afterwards would be pushed to the bottom.
void SettingsForm::end() { column_->addStretch(1); }

} // namespace gui
