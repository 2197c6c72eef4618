#pragma once
// The guide timing's one line taken apart: its goal, its three times in seconds (none for
// "none") and its steps.
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace timing {

struct Line {
    QString goal;
    std::optional<double> instant, first;
    double all = -1;
    QString steps;
};

inline std::optional<double> seconds(const QString& text)
{
    return text == QLatin1String("none") ? std::nullopt : std::optional<double>(text.chopped(2).toDouble());
}

// None when the text is not one such line (a line break at its end is allowed).
inline std::optional<Line> parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(.*): instant ring (none|\\d+\\.\\d\\d s), first step "
                                                        "(none|\\d+\\.\\d\\d s), all (\\d+\\.\\d\\d s): (.*)\\n?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return Line{m.captured(1), seconds(m.captured(2)), seconds(m.captured(3)), *seconds(m.captured(4)), m.captured(5)};
}

} // namespace timing
