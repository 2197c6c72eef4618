#pragma once
// A settings pane's form: a column of sections, each an optional header, its rows in a framed
// box and an optional footer in the secondary colour. Rows are switches, pickers, segments,
// buttons and notes; each control is named after its label, so tests and the keyboard's focus
// find it again after the pane is drawn anew.
#include "base/look/palette.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SegmentedPicker;

namespace gui {

class SettingsForm final : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString value;
        QString label;
        QString icon;                     // a symbol name, or empty
        std::optional<Palette::Tone> dot; // a colour swatch shown as its icon
        QString group;                    // a heading line before the first option of a group; "-" a divider
    };

    explicit SettingsForm(QWidget* parent = nullptr);

    // Starts a section; the rows below go into it.
    void section(const std::optional<QString>& header = std::nullopt);
    void footer(const QString& text);

    // A switch and its words beside it, which wrap; the box's accessible name is the words.
    QCheckBox* toggle(const QString& text, bool on, bool enabled, std::function<void(bool)> changed,
                      const QString& help = {});
    // The words of a switch as shown.
    static QString words(const QCheckBox* box);
    // A pop-up picker; `chosen` matching no option leaves it without a selection.
    QComboBox* picker(const QString& label, const QList<Option>& options, const QString& chosen,
                      std::function<void(const QString&)> picked, bool enabled = true, const QString& help = {});
    SegmentedPicker* segments(const QString& label, const QList<Option>& options, const QString& chosen,
                              std::function<void(const QString&)> picked, const QString& help = {});
    // One radio button per option under the label; the buttons are named "<label>:<value>".
    QWidget* radios(const QString& label, const QList<Option>& options, const QString& chosen,
                    std::function<void(const QString&)> picked);
    // One radio choice per row, its name over a caption note; the label is the group's accessible
    // name and is not shown. The group is named for `name` (the label when empty), its buttons
    // "<name>:<value>".
    struct Choice {
        QString value;
        QString name;
        QString note;
    };
    QWidget* choices(const QString& label, const QList<Choice>& options, const QString& chosen,
                     std::function<void(const QString&)> picked, const QString& name = {});
    QPushButton* button(const QString& text, std::function<void()> pressed);
    // A text field under its label; every edit is handed on as typed.
    QLineEdit* field(const QString& label, const QString& text, bool secret, std::function<void(const QString&)> edited,
                     const QString& placeholder = {});
    // A label and a value, the value's help as its tooltip.
    QLabel* value(const QString& label, const QString& value, const QString& help = {});
    // A caption-sized note in the secondary colour.
    QLabel* note(const QString& text);
    // A caption header inside a section (the Features pane's group titles).
    QLabel* subheader(const QString& text);
    // Any widget as a row of its own.
    void widget(QWidget* w);
    // After the last section: the room below a short pane stays empty instead of spreading
    // between its sections.
    void end();

    // The control named for a label (its objectName), for tests.
    template <class T> T* control(const QString& label) const { return findChild<T*>(nameFor(label)); }
    static QString nameFor(const QString& label);

private:
    void addRow(QWidget* row);
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// The 12-point colour dot of a colour option.
QIcon swatch(const Palette::Tone& tone, const QPalette& palette);

} // namespace gui
