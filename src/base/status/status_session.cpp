/*
 * Builds the session menu's entries from the history: filters it, orders it by end, cuts it to
 * length and names each entry, falling back to the transcript's file name.
 */
#include "base/status/status_session.h"

#include "base/foundation/graphemes.h"
#include "base/history/history_session.h"

#include <QFileInfo>

#include <algorithm>

StatusSession StatusSession::ofTranscript(const QString& path)
{
    const QString name = QFileInfo(path).completeBaseName();
    return {QString(), foundation::graphemePrefix(name, 8) + QChar(0x2026), path, QString()};
}

QList<StatusSession> StatusSession::newest(const QList<HistorySession>& history, qsizetype most)
{
    QList<const HistorySession*> kept;
    for (const HistorySession& s : history)
        if (!s.headless.value_or(false) && !s.path.isEmpty())
            kept.append(&s);
    // Newest end first; sessions without a readable end after all others, in the history's order.
    std::stable_sort(kept.begin(), kept.end(), [](const HistorySession* a, const HistorySession* b) {
        const auto da = a->date(), db = b->date();
        if (da && db)
            return *da > *db;
        return da.has_value() && !db.has_value();
    });
    QList<StatusSession> out;
    for (const HistorySession* s : kept) {
        // Tested before the append, so a `most` of zero or less gives an empty list.
        if (out.size() >= most)
            break;
        // Runs of white space and line breaks become single spaces; a name of white space alone
        // ends up empty and takes the fallback.
        QString title = s->shownName().simplified();
        if (title.isEmpty())
            title = ofTranscript(s->path).title;
        out.append({s->id, title, s->path, s->end.value_or(QString())});
    }
    return out;
}
