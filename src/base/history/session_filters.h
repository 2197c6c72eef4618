#pragma once
// The user's choices over the sessions list: the search text, whether headless runs show, the
// status and not-in-the-app filters, and the grouping and order (with the Claude app's own
// sidebar choices for "Same as the Claude app").
#include <QString>
#include <optional>

struct SessionFilters {
    QString search;
    bool showRuns = false;
    QString status = QStringLiteral("active"); // "active", "archived", "all"
    bool notInApp = false;
    QString groupBy = QStringLiteral("app"); // "app", "date", "project", "none"
    QString sortBy = QStringLiteral("app");  // "app", "recency", "alpha"
    std::optional<QString> appGroup;
    std::optional<QString> appSort;
};
