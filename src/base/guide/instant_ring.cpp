/*
 * Matches a goal's wording against the labels of controls already read and answers only when one
 * control clearly wins. The goal is lowered and trimmed, its polite lead and verb are cut off, and
 * the trailing kind words go too; what remains is scored against each label. A goal without a
 * known verb gives up before the controls are looked at.
 */
#include "base/guide/instant_ring.h"

#include <QRegularExpression>

namespace Guide {

namespace {

bool edge(QChar c) { return c.isSpace() || c.isPunct(); }

QString normalised(const QString& goal)
{
    const QString lower = goal.toLower();
    qsizetype from = 0, to = lower.size();
    while (from < to && edge(lower[from]))
        ++from;
    while (to > from && edge(lower[to - 1]))
        --to;
    return lower.mid(from, to - from);
}

int score(const QString& label, const QString& name)
{
    const QString l = label.toLower();
    if (l == name)
        return 3;
    if (l.startsWith(name))
        return 2;
    if (l.contains(name))
        return 1;
    if (l.size() >= 4 && name.contains(l))
        return 1;
    return 0;
}

} // namespace

GuideControls instantSteps(const QString& goal, const GuideControls& controls)
{
    QString text = normalised(goal);
    // Each lead is tried once, in this order, so the longer "show me where " must stand before
    // "show me ".
    for (const char* lead : {"please ", "can you ", "could you ", "help me ", "show me where ", "show me "})
        if (text.startsWith(QLatin1String(lead)))
            text.remove(0, qsizetype(qstrlen(lead)));

    static const QRegularExpression verb(
        QStringLiteral("^(click|press|tap|open|find|circle|where is|where's)( on)?( the)? "));
    const QRegularExpressionMatch m = verb.match(text);
    if (!m.hasMatch())
        return {};
    QString name = text.mid(m.capturedEnd());

    // Taken before the endings are chopped, since " in the dock" is one of them and would be lost.
    const QString filter = name.contains(QLatin1String("dock"))       ? QStringLiteral("dockitem")
                           : name.contains(QLatin1String("menu bar")) ? QStringLiteral("menuextra")
                                                                      : QString();

    static const char* const kinds[]
        = {" button", " icon",  " app",         " tab",         " link",           " session",
           " box",    " field", " in the dock", " on the dock", " in the menu bar"};
    // Passes repeat until nothing comes off: "safari app in the dock" loses the place in the first
    // pass and " app" in the second, leaving "safari".
    for (bool removed = true; removed;) {
        removed = false;
        for (const char* k : kinds)
            if (name.endsWith(QLatin1String(k))) {
                name.chop(qsizetype(qstrlen(k)));
                removed = true;
            }
    }
    if (name.size() < 3 || name.startsWith(QLatin1String("all ")))
        return {};

    int best = 0;
    GuideControls top;
    for (const GuideControl& c : controls) {
        if (c.frame.width < 16 || c.frame.height < 16 || (!filter.isEmpty() && c.role != filter))
            continue;
        const int s = score(c.label, name);
        // Ties collect and a better score starts the list afresh. For "save", the label "Save"
        // scores 3, "Save As" 2 and "Autosave" 1, so "Save" stands alone.
        if (s == 0 || s < best)
            continue;
        if (s > best) {
            best = s;
            top.clear();
        }
        top << c;
    }
    if (top.size() == 1)
        return top;
    if (top.size() > 1 && !filter.isEmpty()) {
        // Tied Dock or menu bar items count as one when their labels agree apart from case;
        // without a filter a tie gives nothing.
        for (const GuideControl& c : top)
            if (c.label.compare(top.first().label, Qt::CaseInsensitive) != 0)
                return {};
        return {top.first()};
    }
    return {};
}

} // namespace Guide
