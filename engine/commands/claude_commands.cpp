// commands, commands refresh
// Claude Code's commands and keys as one JSON document for the Claude commands window (see
// claude_code_lists.h for where each part comes from). A refresh rebuilds the cache from the
// lists shipped with this engine; it never reaches the network.
#include "commands.h"

#include "../claude_code_lists.h"

#include <QJsonDocument>

#include <cstdio>

namespace engine {

int commandsCommand(const QStringList& args)
{
    Failure failure;
    const auto cl
        = CommandLine::parse(QStringLiteral("commands"), args, 0, {QStringLiteral("[refresh]")}, {}, &failure, 1);
    if (!cl)
        return refuse(failure);
    if (!cl->operands.isEmpty() && cl->operands.first() != QLatin1String("refresh"))
        return refuse({2, "unknown commands operand " + cl->operands.first()});

    const DataHome home = DataHome::fromEnvironment();
    QString why;
    if (!cl->operands.isEmpty())
        return ClaudeCodeLists::refresh(home, &why) ? 0 : refuse({1, why});

    const auto lists = ClaudeCodeLists::builtIns(home, &why);
    if (!lists)
        return refuse({1, why});
    const QJsonObject doc = ClaudeCodeLists::document(*lists, ClaudeSetup::fromEnvironment(home));
    const QByteArray out = QJsonDocument(doc).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine
