/*
 * Turns plain values into the words an agent reads, without keeping any state between calls.
 * describe() writes a preamble and then a line for each control, in the order given. A list line
 * stays whole because labels and window names go through quoted(), and the app name and roles
 * through oneLine(), so a line break inside them can't start a new entry. lookPrompt() and
 * questionText() word the request itself.
 */
#include "base/guide/guide_ask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace Guide {

namespace {

// Whole points, the fraction dropped toward zero; -0.5 is written 0.
QString points(double v)
{
    // NaN and the infinities have no integer value, so the cast below would be undefined for them.
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // The cast is what drops the sign of zero: trunc(-0.5) is -0.0, which as an integer prints
    // "0". 12.9 gives 12 and -3.7 gives -3.
    return QString::number(qint64(std::trunc(v)));
}

// A rectangle at 10.6, 20 that is 300 wide and 40.5 high reads "10,20 size 300x40".
QString at(const platform::AxRect& r)
{
    return points(r.x) + u',' + points(r.y) + QStringLiteral(" size ") + points(r.width) + u'x' + points(r.height);
}

QString oneLine(QString text)
{
    // Characters are swapped one for one in the by-value copy, so a carriage return with a line
    // feed becomes two spaces.
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return text;
}

} // namespace

QString quoted(const QString& text)
{
    // The array is there because a JSON document needs a container at its top; Compact adds no
    // white space, so exactly one bracket stands at each end. The label a"b becomes ["a\"b"] and
    // leaves "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // ["…"]: the brackets go, the JSON string stays. The separators JSON leaves raw are
    // line breaks to some readers, so they are escaped too.
    QString s = QString::fromUtf8(array.mid(1, array.size() - 2));
    s.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    s.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return s;
}

QString describe(const QString& appName, const platform::AxRect& window, const platform::AxRect& screen,
                 const GuideControls& controls)
{
    bool behind = false;
    // One control with a window name is enough to add the sentence about other windows, so the
    // preamble promises them only when the list has some.
    for (const GuideControl& c : controls)
        behind = behind || c.window.has_value();
    QString text = QStringLiteral("The picture is the whole screen, at ") + at(screen) + QStringLiteral(".\n")
                   + QStringLiteral("App in front: ") + oneLine(appName) + QStringLiteral(". Its window at ")
                   + at(window) + QStringLiteral(".\n")
                   + QStringLiteral("Controls (number, role, label, position in points from the top-left of the "
                                    "main screen): the app's window and menu bar, ");
    if (behind)
        text += QStringLiteral("then the other windows you can see (each named), ");
    text += QStringLiteral("then the Dock's icons (dockitem) and the menu bar's icons (menuextra, with the app they "
                           "belong to):\n");
    QStringList lines;
    lines.reserve(controls.size());
    for (const GuideControl& c : controls) {
        // The number is the control's own n, not its place in the list: it is what a step's
        // control refers to.
        QString line = QString::number(c.n) + QStringLiteral(". ") + oneLine(c.role) + u' ' + quoted(c.label)
                       + QStringLiteral(" at ") + at(c.frame);
        if (c.window)
            line += QStringLiteral(" in the window behind, ") + quoted(*c.window);
        lines << line;
    }
    return text + lines.join(u'\n');
}

QString lookPrompt(const QString& goal, bool first, const std::optional<QString>& note, bool changed)
{
    // The cases are tried in order: a first look ignores `changed`, and a note outranks it too.
    // Only the later looks end with this question.
    const QString now = QStringLiteral(". What are the steps on the screen now?");
    if (first)
        return note ? QStringLiteral("Goal: ") + goal + QStringLiteral(". More from me: ") + *note
                    : QStringLiteral("Goal: ") + goal;
    if (note)
        return QStringLiteral("Not quite. ") + *note + QStringLiteral(". Goal: ") + goal + now;
    if (changed)
        return QStringLiteral("The screen changed. Goal: ") + goal + now;
    return QStringLiteral("I did those steps. Goal: ") + goal + now;
}

QString questionText(const QString& question, const QString& goal, const QList<GuideStep>& steps)
{
    QStringList lines;
    for (const GuideStep& s : steps)
        lines << QString::number(s.id) + QStringLiteral(". ") + (s.done ? QStringLiteral("(done) ") : QString())
                     + s.say;
    return QStringLiteral("Question: ") + question + QStringLiteral("\nGoal: ") + goal
           + QStringLiteral("\nThe steps so far:\n") + lines.join(u'\n')
           + QStringLiteral("\nAnswer by changing these steps, not starting over.");
}

} // namespace Guide
