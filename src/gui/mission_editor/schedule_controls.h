#pragma once
// The schedule pickers of a mission draft: start, repeat preset, custom repeat, time of day,
// weekday and end. The mission form's section and the quick edit both use them, each over its
// own draft and in its own wording. Every redraw decides the shown rows from the draft, and a
// value is set only where it differs, so a redraw never disturbs what is being typed.
#include "base/mission_editor/mission_draft.h"

#include <QWidget>
#include <functional>

class CustomRepeatView;
class LabeledRow;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QTimeEdit;

class ScheduleControls : public QWidget {
    Q_OBJECT
public:
    enum class Style { form, quick };
    using Read = std::function<const MissionDraft&()>;
    using Write = std::function<void(const MissionDraft&)>;

    ScheduleControls(Style style, Read read, Write write, QWidget* parent = nullptr);

    void refresh();

    // The rows by name: "start", "startAt", "repeat", "custom", "at", "on", "endRepeat", "endAt".
    QWidget* row(const QString& name) const;
    QComboBox* start() const { return start_; }
    QDateTimeEdit* startAt() const { return startAt_; }
    QComboBox* repeat() const { return repeat_; }
    CustomRepeatView* custom() const { return custom_; }
    QTimeEdit* at() const { return at_; }
    QComboBox* on() const { return on_; }
    QComboBox* endRepeat() const { return endRepeat_; }
    QDateEdit* endAt() const { return endAt_; }

private:
    void edit(const std::function<void(MissionDraft&)>& change);
    QWidget* addRow(const QString& name, const QString& label, QWidget* field);

    Style style_;
    Read read_;
    Write write_;
    QComboBox* start_;
    QDateTimeEdit* startAt_;
    QComboBox* repeat_;
    CustomRepeatView* custom_;
    QTimeEdit* at_;
    QComboBox* on_;
    QComboBox* endRepeat_;
    QDateEdit* endAt_;
    LabeledRow* startRow_ = nullptr;
};
