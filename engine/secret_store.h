#pragma once
// The package-tracking keys in the desktop's keyring (the Secret Service): one item holding the
// keys' compact JSON, never a file or a command line. Each call says whether a keyring answered
// at all, so a desktop without one is told apart from one without keys.
#include <QByteArray>
#include <optional>

namespace engine {

struct SecretAnswer {
    bool reachable = false;          // a keyring answered
    bool ok = false;                 // the call did what it was asked
    std::optional<QByteArray> value; // lookup: the stored value, none when there is none
    // The keyring is locked and did not unlock: it could not ask for its password (no prompt
    // can show), or its prompt was dismissed.
    bool locked = false;
};

SecretAnswer lookupUspsKeys();
SecretAnswer storeUspsKeys(const QByteArray& value);
SecretAnswer clearUspsKeys();

} // namespace engine
