/*
 * Reads and replaces a file holding one JSON object, telling an absent file from a damaged one;
 * write() does not check for damage, so its caller must.
 */
#include "base/snippets/lens_json_file.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"

#include <QFileInfo>

LensJsonFile LensJsonFile::read(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing looks absent; the second test sends it on to
    // the read, whose failure makes it damaged.
    if (!info.exists() && !info.isSymLink())
        return {};
    const std::optional<QByteArray> bytes = foundation::readFile(path);
    if (!bytes)
        return {State::damaged, {}};
    std::optional<QJsonObject> object = foundation::parseObject(*bytes);
    if (!object)
        return {State::damaged, {}};
    return {State::ok, std::move(*object)};
}

bool LensJsonFile::write(const QString& path, const QJsonObject& object)
{
    return foundation::writeFileAtomically(path, foundation::compactJson(object));
}

QString LensJsonFile::damagedProblem(const QString& path)
{
    return QStringLiteral("%1 cannot be read, so it was left as it is.").arg(path);
}
