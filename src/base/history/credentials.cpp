#include "base/history/credentials.h"

#include <QRegularExpression>

namespace Credentials {

bool found(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(sk-ant-|ghp_|AKIA[0-9A-Z]{16}|eyJ[A-Za-z0-9_\-]{10,}\.)"));
    return pattern.match(text).hasMatch();
}

QString removed(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral(
        R"(sk-ant-[A-Za-z0-9_\-]*|ghp_[A-Za-z0-9]*|AKIA[0-9A-Z]{16}|eyJ[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-.]*)"));
    QString out = text;
    out.replace(whole, QStringLiteral("[removed]"));
    return out;
}

} // namespace Credentials
