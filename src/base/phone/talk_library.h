#pragma once
// The talk page's own scripts, served from the bundle under "/talk-lib/": the ONNX runtime's
// WebAssembly build, the voice-activity detector's bundle, its audio worklet and its model.
// The page loads nothing from elsewhere, so no outside script shares the origin that holds the
// call's token and the microphone. These are public library files, the same for everyone, so
// they carry no token; only the names listed here are served, and nothing builds a path from
// the request.
#include "base/phone/http_request.h"

#include <QString>
#include <QStringList>

class TalkLibrary {
public:
    static inline const QString prefix = QStringLiteral("/talk-lib/");

    // `folder` holds the files (the bundle's Resources/talk/lib).
    explicit TalkLibrary(QString folder) : folder_(std::move(folder)) {}
    // The running bundle's folder of them; empty outside a bundle.
    static QString bundled();
    // The names served, with the type each is sent as.
    static const QList<std::pair<QString, QString>>& files();

    // The answer to GET prefix + `name`: the file with its type, or 404.
    HttpAnswer answer(const QString& name) const;

private:
    QString folder_;
};
