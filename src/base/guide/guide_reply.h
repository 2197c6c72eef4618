#pragma once
// The guide agent's answer to a look, read: the steps in reply order, what comes after them and
// whether they reach the goal.
#include <QList>
#include <QString>
#include <optional>

struct ReplyStep {
    QString say;
    std::optional<int> target;   // the listed control's number, when a whole number was given
    std::optional<QString> kind; // the raw "do" text
    bool operator==(const ReplyStep&) const = default;
};

struct GuideReply {
    QList<ReplyStep> steps;
    QString after;
    bool done = false;
    bool operator==(const GuideReply&) const = default;
};
