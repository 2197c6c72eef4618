/*
 * Turns a run, its members and its report text into the strings, flags and rows a report card
 * shows. Report text takes one path: lines() splits and trims it, clean() strips the markup, and
 * subject(), snippet() and bodyWithoutSubject() build on both, so the line lists they take should
 * come from lines(). status() reduces the run's status word to three states, which decide whether
 * statusLine() has a notice to give and what parts() lets the opened card show. Fuel figures start
 * at fuelOf(), then are summed for the details or kept apart as shares.
 */
#include "base/agent_window/report_card.h"

#include "base/agent_window/live_batch.h"
#include "base/agent_window/mission_costs.h"
#include "base/agent_window/run_groups.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/relative_date.h"
#include "base/guard/prerequisites.h"
#include "base/look/clock_style.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace ReportCard {

namespace {

// Spaces, tabs and the other space separators; line breaks stay (a carriage return is the
// one exception, the tail of a CRLF line end).
bool horizontalSpace(QChar c) { return c == u'\t' || c == u'\r' || c.category() == QChar::Separator_Space; }

QString trimHorizontal(const QString& s)
{
    // Both loops stop where the ends meet, so a string of spaces alone comes out empty. For a
    // space, a tab, "ab" and a carriage return, from ends at 2 and to at 4, which leaves "ab".
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && horizontalSpace(s[from]))
        ++from;
    while (to > from && horizontalSpace(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// One match takes a whole run of mixed markers, so "> ## 3. Prices" loses everything before
// "Prices". The pattern is static, so it is built once and shared by later calls.
const QRegularExpression& leadingMarkers()
{
    // \d and \s as Unicode classes, as the report's other rules count characters.
    static const QRegularExpression re(QStringLiteral("^[#>*\\-\u2022\\d.\\s]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& inlineMarkers()
{
    // A link matches at its opening bracket, before the search reaches the address inside it. The
    // link is therefore replaced as a whole, and the bare-address alternative only meets addresses
    // outside links.
    static const QRegularExpression re(QStringLiteral("\\*\\*|\\[([^\\]]+)\\]\\([^)]+\\)|https?://\\S+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool exists(const QString& dir, const char* name) { return QFileInfo::exists(dir + u'/' + QLatin1String(name)); }

} // namespace

QStringList lines(const std::optional<QString>& result)
{
    QStringList out;
    if (!result)
        return out;
    for (const QString& chunk : result->split(u'\n', Qt::SkipEmptyParts)) {
        // Skipping empty parts drops bare line breaks only. A line of spaces, or the carriage
        // return of a blank CRLF line, becomes empty here and needs the second check.
        const QString t = trimHorizontal(chunk);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString clean(const QString& line)
{
    QString s = line;
    // The leading run goes first and may take an opening bold marker with it: "- **Rates** fell"
    // becomes "Rates** fell", and the next step removes the marker that is left.
    s.remove(leadingMarkers());
    // A link gives its text; the other two alternatives have no group and give nothing.
    s.replace(inlineMarkers(), QStringLiteral("\\1"));
    return s;
}

std::optional<QString> subject(const QStringList& lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    // Cleaning comes before cutting, so markers and link targets do not use up the limit.
    return foundation::graphemePrefix(clean(lines.first()), subjectLimit);
}

std::optional<QString> snippet(const QStringList& lines)
{
    QStringList two;
    // Index 0 is the subject, so this takes indexes 1 and 2. With two lines in all, only index 1
    // is taken and no separator appears.
    for (qsizetype i = 1; i < 3 && i < lines.size(); ++i)
        two.append(clean(lines[i]));
    const QString joined = two.join(QStringLiteral(" \u00B7 "));
    if (joined.isEmpty())
        return std::nullopt;
    return foundation::graphemePrefix(joined, snippetLimit);
}

QString bodyWithoutSubject(const QString& text, const QStringList& lines)
{
    // Empty parts are kept here, unlike in lines(), so that the blank lines between paragraphs
    // survive the final join.
    QStringList chunks = text.split(u'\n');
    qsizetype first = 0;
    while (first < chunks.size() && trimHorizontal(chunks[first]).isEmpty())
        ++first;
    if (first == chunks.size())
        return QString();
    chunks = chunks.mid(first);
    const QString subjectLine = lines.isEmpty() ? QString() : lines.first();
    // Compares the full cleaned lines, not the cut subject, so a first line longer than
    // subjectLimit still matches. A first line that differs from the subject stays in the body.
    if (clean(trimHorizontal(chunks.first())) == clean(subjectLine))
        chunks.removeFirst();
    return chunks.join(u'\n');
}

QString title(const std::optional<QString>& subject, const QString& label) { return subject ? *subject : label; }

QString label(const std::optional<QString>& satellite, const std::optional<QString>& kind,
              const std::optional<QString>& watchStatus)
{
    // The member's name wins over the kind, so a member's check shows the name and not its watch
    // state.
    if (satellite)
        return *satellite;
    if (!kind)
        return QStringLiteral("Pull");
    if (*kind == QLatin1String("report"))
        return QStringLiteral("Report");
    if (*kind == QLatin1String("check")) {
        // An absent watch state equals no string, so such a check falls through to "Check".
        if (watchStatus == QStringLiteral("done"))
            return QStringLiteral("Done");
        if (watchStatus == QStringLiteral("changed"))
            return QStringLiteral("Changed");
        return QStringLiteral("Check");
    }
    return QStringLiteral("Pull");
}

QString label(const Run& run) { return label(run.satellite(), run.kind, run.watchStatus()); }

QString authorShown(const QString& author) { return author.isEmpty() ? QStringLiteral("Agent") : author; }

// Compares with words that RunGroups::author() returns; a change to "Lead" or "Watcher" there must
// be made here too. Other names, member names included, get the single person.
QString authorSymbol(const QString& author)
{
    if (author == QLatin1String("Lead"))
        return QStringLiteral("person.2.fill");
    if (author == QLatin1String("Watcher"))
        return QStringLiteral("eye.fill");
    return QStringLiteral("person.fill");
}

QString timeText(const QDateTime& date, const QDateTime& now)
{
    return Clock::time(date) + QStringLiteral(" (") + foundation::relativeDate(date, now) + u')';
}

QString fullDateText(const QDateTime& date)
{
    return QLocale().toString(date.date(), QLocale::LongFormat) + QStringLiteral(", ") + Clock::time(date);
}

Fuel fuelOf(const Run& run)
{
    // One read of the run's figures for both.
    const std::optional<QJsonObject> meta = run.meta();
    if (!meta)
        return Fuel{0.0, 0};
    // Each figure falls back on its own: a run with a cost but no token count keeps its cost and
    // gets 0 tokens.
    return Fuel{Run::costIn(*meta).value_or(0.0), Run::tokensIn(*meta).value_or(0)};
}

QString fuelText(const Run& run, const QList<Run>& members, bool inTokens)
{
    // Cost and tokens are both summed whichever unit is shown. A run of 0.30 with two members of
    // 0.05 each gives a cost of 0.40.
    Fuel total = fuelOf(run);
    for (const Run& m : members) {
        const Fuel f = fuelOf(m);
        total.cost += f.cost;
        total.tokens += f.tokens;
    }
    QString text = MissionCosts::amount(total, inTokens);
    if (!members.isEmpty())
        text += QStringLiteral(" with its agents");
    return text;
}

QString runFuelText(const Run& run, bool inTokens)
{
    return QStringLiteral("fuel ") + MissionCosts::amount(fuelOf(run), inTokens);
}

QList<DetailRow> details(const Run& run, const QList<Run>& members, const QString& author, const QString& mission,
                         bool inTokens)
{
    QList<DetailRow> rows;
    rows.append({QStringLiteral("from"),
                 authorShown(author),
                 mission.isEmpty() ? QString() : QStringLiteral("  (") + mission + u')',
                 {}});
    rows.append({QStringLiteral("to"), QStringLiteral("you"), {}, {}});
    // Date, subject and model rows are left out when the run has no such value; the other four
    // rows are there for every run.
    if (run.date())
        rows.append({QStringLiteral("date"), RunGroups::reportLabel(run, Clock::Context::current()), {}, {}});
    if (const auto s = subject(lines(run.result())))
        rows.append({QStringLiteral("subject"), *s, {}, {}});
    if (const auto model = run.model())
        rows.append({QStringLiteral("model"), *model, {}, {}});
    rows.append({QStringLiteral("fuel"), fuelText(run, members, inTokens), {}, fuelHelp});
    rows.append({QStringLiteral("run"), run.id, {}, run.dir});
    return rows;
}

Status status(const QString& status)
{
    // Words other than these two, the empty one included, count as failed, so an unknown status
    // leads to a failure notice and not to a spinner that never ends.
    if (status == QLatin1String("done"))
        return Status::done;
    if (status == QLatin1String("working"))
        return Status::working;
    return Status::failed;
}

QString workingLabel(const std::optional<QString>& kind)
{
    if (kind == QStringLiteral("check"))
        return QStringLiteral("Checking\u2026");
    if (kind == QStringLiteral("report"))
        return QStringLiteral("Writing the report\u2026");
    return QStringLiteral("Pulling\u2026");
}

std::optional<StatusLine> statusLine(const Run& run, const QDateTime& now, const QStringList& steps)
{
    switch (status(run.status)) {
    case Status::done:
        return std::nullopt;
    case Status::working: {
        // Collecting the pieces in a list and joining them at the end means a missing step or date
        // leaves no stray separator.
        QStringList parts{workingLabel(run.kind)};
        // last() needs a non-empty list, and a run that has just started may have no steps.
        if (!steps.isEmpty()) {
            const QString step = LiveBatch::lastLine(steps.last()).trimmed();
            if (!step.isEmpty())
                parts << step;
        }
        if (const auto date = run.date())
            parts << LiveBatch::elapsed(*date, now);
        return StatusLine{parts.join(QStringLiteral(" \u00b7 ")), false};
    }
    case Status::failed:
        break;
    }
    // Tested before the error, so a run with both the stopped mark and an error shows only
    // "Stopped". It still carries the failed flag.
    if (Run::attribute(run.dir, QStringLiteral("stopped")))
        return StatusLine{stoppedLabel, true};
    QString text = failedLabel;
    if (const auto error = Setup::runError(run)) {
        // The error is the end of stderr, cut anywhere at its start: its last line names the cause.
        const QString last = LiveBatch::lastLine(*error).trimmed();
        if (!last.isEmpty())
            text += QStringLiteral(": ") + last;
    }
    return StatusLine{text, true};
}

bool isHeartbeat(const Run& run) { return exists(run.dir, "heartbeat"); }

Parts parts(Status st, bool hasResult, bool hasMembers, bool canReply, bool isMember, bool heartbeat, bool hasCost)
{
    Parts p;
    // Everything else hangs on this flag: without a finished run and a result, the other parts
    // stay false as well.
    p.report = st == Status::done && hasResult;
    if (!p.report)
        return p;
    p.batch = hasMembers;
    // For a finished member run with a result and a cost, own is false: report and fuel show,
    // replies and rating do not.
    const bool own = !isMember && !heartbeat;
    p.replies = canReply && own;
    p.rating = own;
    p.fuel = hasCost;
    return p;
}

Parts parts(const Run& run, bool hasMembers, bool canReply)
{
    return parts(status(run.status), run.result().has_value(), hasMembers, canReply, run.satellite().has_value(),
                 isHeartbeat(run), run.cost().has_value());
}

QString ratingSymbol(const QString& verdict, const std::optional<QString>& stored)
{
    // Any verdict other than useful gets the thumb down. With verdict and stored both "not" the
    // result is "hand.thumbsdown.fill"; with nothing stored it is "hand.thumbsdown".
    const bool up = verdict == useful;
    const bool filled = stored && *stored == verdict;
    return QStringLiteral("hand.thumbs") + (up ? QStringLiteral("up") : QStringLiteral("down"))
           + (filled ? QStringLiteral(".fill") : QString());
}

QString telegramMessage(const std::optional<QString>& subject, const QString& report)
{
    return subject.value_or(QStringLiteral("Report")) + QStringLiteral("\n\n") + report;
}

QString batchTitle(const QList<Run>& members)
{
    QStringList names;
    for (const Run& m : members)
        if (const auto s = m.satellite())
            names.append(*s);
    return QStringLiteral("From ") + QString::number(members.size()) + QStringLiteral(" agents: ")
           + names.join(QStringLiteral(", "));
}

QList<Share> shares(const Run& run, const QList<Run>& members)
{
    // The lead's share holds its own fuel only, so the shares add up to the total that fuelText()
    // shows for the same runs.
    QList<Share> out{{QStringLiteral("lead"), fuelOf(run), true, {}}};
    for (const Run& m : members) {
        const std::optional<QString> name = m.satellite();
        // An unreadable name still gets a visible id, while the colour key stays empty so that
        // "agent" is not taken for a real member's name.
        out.append({name.value_or(QStringLiteral("agent")), fuelOf(m), false, name.value_or(QString())});
    }
    return out;
}

Member member(const Run& run, bool inTokens)
{
    const std::optional<QString> name = run.satellite();
    Member m;
    m.name = name.value_or(QStringLiteral("agent"));
    m.colorKey = name.value_or(QString());
    // The test is on cost even when tokens are shown, the same condition parts() uses for the
    // footer's fuel.
    if (run.cost())
        m.fuel = runFuelText(run, inTokens);
    m.report = run.result();
    m.status = run.status;
    return m;
}

} // namespace ReportCard
