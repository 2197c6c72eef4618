/*
 * Builds the labels from the session's counts, shortening the token figures but writing the
 * request count in full.
 */
#include "base/history/token_line.h"

#include "base/history/compact_count.h"
#include "base/history/history_session.h"

TokenLine TokenLine::of(const HistorySession& s)
{
    using CompactCount::k;
    const HistorySession::Tokens& t = s.tokens;
    TokenLine line;
    line.requests = QString::number(s.requests) + QStringLiteral(" requests");
    line.out = k(t.out) + QStringLiteral(" out");
    // Plain input 100, cache writes 200 and cache reads 700 make 1000 here; the help text names
    // the two cache shares.
    line.in = k(t.in + t.cache_write + t.cache_read) + QStringLiteral(" in");
    line.help
        = QStringLiteral("Tokens this session used, from Claude Code's own transcript. Input includes cache reads "
                         "(%1) and writes (%2), which is most of it.")
              .arg(k(t.cache_read), k(t.cache_write));
    return line;
}
