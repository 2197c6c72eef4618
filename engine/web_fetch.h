#pragma once
// Reading a web address for the engine's own tools. The engine is QtCore only, so the fetch
// is done by `curl` from PATH (the fixed PATH of the app's engine environment; tests put a
// scripted one first on it): an argument list, HTTPS only, a time limit and a size cap.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace engine {

// The body of a successful GET of `url` (which must be https); none, with a short reason in
// `error`, on any failure: no curl, a network or HTTP error, the time limit, a body too big.
std::optional<QByteArray> fetchUrl(const QUrl& url, QString* error);

} // namespace engine
