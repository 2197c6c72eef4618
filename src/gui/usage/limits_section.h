#pragma once
// The usage window's limits: "Plan limits" with the trust badge and the check button, one meter
// per window of the last /usage reading with its reset time and percentage, the reading's age,
// and /usage's notes on what uses the limits; "No limit reading yet" without one.
#include "base/usage/usage_report.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class UsageModel;
class QPushButton;

class LimitsSection : public QWidget {
    Q_OBJECT
public:
    LimitsSection(UsageModel& model, const std::optional<UsageReport::Limits>& limits, const QDateTime& now,
                  QWidget* parent = nullptr);
    QPushButton* checkButton() const { return check_; }

private:
    QPushButton* check_ = nullptr;
};
