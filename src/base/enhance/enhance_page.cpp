#include "base/enhance/enhance_page.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_request.h"
#include "base/foundation/graphemes.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace EnhancePage {

Controls controls(const EnhanceModel& m, PasteTarget target)
{
    Controls c;
    const bool words = !m.draft().trimmed().isEmpty();
    c.enhance = !m.working() && words;
    c.copy = !m.result().isEmpty();
    c.send = !m.working() && (!m.result().isEmpty() || words || !m.shots().isEmpty());
    c.sendLabel = QStringLiteral("Send to ") + PasteTargets::chatAppName(target);
    c.sendTooltip = m.result().isEmpty() ? QStringLiteral("Sends your ask as you wrote it, with the pictures")
                                         : QStringLiteral("Sends the enhanced prompt, with the pictures");
    return c;
}

QString waiting(const QDateTime& since, const QDateTime& now)
{
    const qint64 s = std::max<qint64>(0, since.msecsTo(now) / 1000);
    return QString::number(s) + QStringLiteral("s \u00B7 Thinking");
}

Overlay overlay(const EnhanceModel& m, const QDateTime& now)
{
    if (m.working())
        return {Overlay::Kind::waiting, waiting(m.since(), now)};
    if (!m.result().isEmpty())
        return {};
    if (m.problem())
        return {Overlay::Kind::problem, *m.problem()};
    return {Overlay::Kind::hint, resultHint};
}

QString stripHint(const QString& keysLabel)
{
    return QStringLiteral("Hold ") + keysLabel
           + QStringLiteral(" and draw while this is open: each picture lands here as ") + Enhance::pictureLabel(1)
           + QStringLiteral(", ") + Enhance::pictureLabel(2) + QStringLiteral(", with a box for a note on it.");
}

QString showTip(int n) { return QStringLiteral("Show ") + Enhance::pictureLabel(n) + QStringLiteral(" big"); }
QString removeTip(int n) { return QStringLiteral("Remove ") + Enhance::pictureLabel(n); }
QString notePlaceholder(int n)
{
    return QStringLiteral("Note on ") + Enhance::pictureLabel(n) + QStringLiteral(" (optional)");
}

QString previewCaption(int n, const QString& note)
{
    QString c = Enhance::pictureLabel(n);
    if (!note.isEmpty())
        c += QStringLiteral(": ") + foundation::graphemePrefix(note, 120);
    return c;
}

QString pillCount(qsizetype n)
{
    if (n == 0)
        return QStringLiteral("no pictures yet");
    return QString::number(n) + (n == 1 ? QStringLiteral(" picture") : QStringLiteral(" pictures"));
}

QPoint onScreen(QPoint origin, QSize size, const QRect& v)
{
    if (v.isEmpty())
        return origin;
    // Qt's rectangles end one pixel before x + width.
    const int x = std::min(std::max(origin.x(), v.left()), v.left() + v.width() - size.width());
    const int y = std::min(std::max(origin.y(), v.top()), v.top() + v.height() - size.height());
    return {x, y};
}

QPoint PillDrag::to(QPointF mouse, QPoint pillOrigin, QSize pillSize, const QRect& visible)
{
    if (!press_)
        press_ = std::pair{mouse, pillOrigin};
    return onScreen(press_->second + (mouse - press_->first).toPoint(), pillSize, visible);
}

std::optional<PillDrag::End> PillDrag::end(QPointF mouse)
{
    if (!press_)
        return std::nullopt;
    const auto [pressed, origin] = *press_;
    press_.reset();
    const QPointF d = mouse - pressed;
    const double distance = std::hypot(d.x(), d.y());
    return End{distance < clickLimit, origin};
}

QString pointText(QPoint p) { return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y()); }

QPoint pointFrom(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*\\}$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return {int(std::lround(m.captured(1).toDouble())), int(std::lround(m.captured(2).toDouble()))};
}

} // namespace EnhancePage
