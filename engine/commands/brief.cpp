// brief
// The text of the user's Claude Code session for the briefing agent: the most recently active
// session of this computer that Claude Code ran for a person (not one this engine ran, whose
// folder is inside the data home), as its title, its project folder and its newest turns, each a
// prompt and what Claude answered, oldest first, within a fixed budget of characters. Keys and
// tokens in it (Anthropic, GitHub, AWS access keys, JSON Web Tokens) become "[removed]" before
// the text leaves the engine, since the app hands it on to an agent through a file.
#include "commands.h"

#include "../session_list.h"
#include "../transcript_reader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace engine {

namespace {

// The briefing is a few hundred spoken words: the newest turns carry what is open and next.
constexpr qsizetype textBudget = 60'000;
constexpr qsizetype turnBudget = 6'000;

QString cut(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QStringLiteral(" …");
}

QString turnText(const TranscriptTurn& t, qsizetype number, qsizetype of)
{
    QString prompt = t.prompt.text;
    for (const TranscriptText& more : t.also)
        prompt += QStringLiteral("\n\n") + more.text;
    QString out
        = QStringLiteral("## Turn %1 of %2\n\nThe user: %3\n").arg(number).arg(of).arg(cut(prompt, turnBudget / 2));
    if (!t.answer.text.isEmpty())
        out += QStringLiteral("\nClaude: ") + cut(t.answer.text, turnBudget / 2) + u'\n';
    if (t.working)
        out += QStringLiteral("\n(Claude is still working on this turn.)\n");
    return out;
}

} // namespace

QString withoutCredentials(const QString& text)
{
    static const QRegularExpression credential(
        QStringLiteral(R"(sk-ant-[A-Za-z0-9_\-]*|github_pat_[A-Za-z0-9_]*|gh[pousr]_[A-Za-z0-9]*|AKIA[0-9A-Z]{16})"
                       R"(|eyJ[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-.]*)"));
    QString out = text;
    out.replace(credential, QStringLiteral("[removed]"));
    return out;
}

int briefCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("brief"), args, 0, {}, {}, &failure))
        return refuse(failure);
    const DataHome home = DataHome::fromEnvironment();
    const QString own = home.home + u'/';
    std::optional<ListedSession> chosen;
    for (const ListedSession& s : listSessions(home)) {
        if (!s.headless && !QDir::cleanPath(s.summary.cwd).startsWith(own)) {
            chosen = s;
            break;
        }
    }
    if (!chosen)
        return refuse({1, QStringLiteral("no Claude Code session on this computer yet")});
    const TranscriptRead read = readTranscript(chosen->path, TranscriptDetail::turns);
    if (!read.ok || read.turns.isEmpty())
        return refuse({1, QStringLiteral("the newest Claude Code session could not be read")});

    // The listing's title: a summary may lie in another transcript.
    const QString title = sessionTitle(chosen->summary);
    QString head = QStringLiteral("# %1\n\nProject folder: %2\n").arg(title, read.summary.cwd);
    // The newest turns that fit, told oldest first.
    const qsizetype total = read.turns.size();
    QStringList parts;
    qsizetype used = head.size();
    for (qsizetype i = total - 1; i >= 0; --i) {
        const QString part = turnText(read.turns.at(i), i + 1, total);
        if (!parts.isEmpty() && used + part.size() > textBudget)
            break;
        parts.prepend(part);
        used += part.size() + 1;
    }
    const QString text = withoutCredentials(head + u'\n' + parts.join(u'\n'));
    const QJsonObject answer{{QStringLiteral("text"), text},
                             {QStringLiteral("shown"), qint64(parts.size())},
                             {QStringLiteral("turns"), total},
                             {QStringLiteral("title"), withoutCredentials(title)}};
    const QByteArray out = QJsonDocument(answer).toJson(QJsonDocument::Compact) + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine
