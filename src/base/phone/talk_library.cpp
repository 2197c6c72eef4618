/*
 * Turns a requested name into an HTTP reply by looking it up in a fixed table and reading the
 * matching file whole from the folder given at construction. The table decides both which names
 * exist and what type each is sent as, so a new file needs a row there before it can be served.
 */
#include "base/phone/talk_library.h"

#include "platform/desktop.h"

#include <QFile>

QString TalkLibrary::bundled()
{
    const auto& resources = platform::Desktop::current().bundle().resourcesPath;
    return resources ? *resources + QStringLiteral("/talk/lib") : QString();
}

const QList<std::pair<QString, QString>>& TalkLibrary::files()
{
    static const QString script = QStringLiteral("text/javascript; charset=utf-8");
    // The runtime compiles its WebAssembly while it downloads only when it is sent as such.
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("ort.wasm.min.js"), script},
        {QStringLiteral("ort-wasm-simd-threaded.mjs"), script},
        {QStringLiteral("ort-wasm-simd-threaded.wasm"), QStringLiteral("application/wasm")},
        {QStringLiteral("bundle.min.js"), script},
        {QStringLiteral("vad.worklet.bundle.min.js"), script},
        {QStringLiteral("silero_vad_v5.onnx"), QStringLiteral("application/octet-stream")},
    };
    return list;
}

HttpAnswer TalkLibrary::answer(const QString& name) const
{
    if (folder_.isEmpty())
        return HttpAnswer::notFound();
    // The match is exact and case-sensitive, and the path is joined from the table's entry, so a
    // name such as "../x" matches no row and ends in 404.
    for (const auto& [file, type] : files()) {
        if (file != name)
            continue;
        QFile f(folder_ + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly))
            return HttpAnswer::notFound();
        return {200, type, f.readAll()};
    }
    return HttpAnswer::notFound();
}
