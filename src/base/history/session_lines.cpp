/*
 * Flattens the model into the sidebar's rows in a single pass from top to bottom. The kind,
 * session, folder and groupHeading set on each row here are what SessionLine's tag() and drop()
 * later decide by.
 */
#include "base/history/session_lines.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/history_text.h"

namespace SessionLines {

QList<SessionLine> of(const HistoryModel& model)
{
    using K = SessionLine::Kind;
    QList<SessionLine> rows;
    const QList<HistorySession> pinned = model.pinnedShown();
    // The heading is added only when a pinned answer or session will follow it.
    if (!model.pinnedTurns().isEmpty() || !pinned.isEmpty()) {
        rows.append({.kind = K::section, .text = QStringLiteral("Pinned")});
        if (!model.pinnedTurns().isEmpty())
            rows.append({.kind = K::pinnedAnswers,
                         .text = HistoryRowText::pinnedAnswersLine(model.pinnedTurns().size()),
                         .count = model.pinnedTurns().size()});
        for (const HistorySession& s : pinned)
            rows.append({.kind = K::session, .session = s, .pinned = true});
    }
    for (const HistoryFolder& f : model.folders()) {
        const QList<HistorySession> in = model.sessionsIn(f);
        const bool folded = model.collapsed().contains(f.id);
        // The count is taken before the folded test, so a closed folder's header still carries its
        // number.
        rows.append({.kind = K::folder, .text = f.name, .folder = f, .folded = folded, .count = in.size()});
        if (folded)
            continue;
        if (in.isEmpty())
            rows.append({.kind = K::placeholder, .text = QStringLiteral("Drag sessions here"), .folder = f});
        for (const HistorySession& s : in)
            rows.append({.kind = K::session, .session = s, .folder = f});
    }
    // Pinned and folder rows are already in the list and stay visible during a load; only the
    // groups wait.
    if (model.loading()) {
        rows.append({.kind = K::section, .text = QStringLiteral("Reading…")});
        return rows;
    }
    for (const SessionGroup& g : model.groups()) {
        // groupHeading makes this heading accept drops that take sessions out of folders, which
        // "Pinned" and "Reading…" do not.
        rows.append({.kind = K::section, .text = HistoryText::oneLine(g.name), .groupHeading = true});
        for (const HistorySession& s : g.sessions)
            rows.append({.kind = K::session, .session = s});
    }
    return rows;
}

} // namespace SessionLines
