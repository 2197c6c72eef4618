#pragma once
// Where the user reaches the maker: the feedback mailboxes, the feedback page, the website and
// the founder's profiles. They are the edition's data, written into the bundle's Info.json by
// the build ("ZephleMaker"), never read from the user's settings, which the settings migration
// copies wholesale from other builds. A build that names none has none: no link row is drawn
// for it and the feedback mail leaves its recipient for the user to fill in.
#include "base/shell/flavor.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace platform {
struct Bundle;
}

struct Maker {
    struct Profile {
        QString network; // the row's label, the network's name
        QUrl address;
        bool operator==(const Profile&) const = default;
    };

    QString feedback;     // the mailbox of the full and public editions
    QString teamFeedback; // the team edition's
    QUrl feedbackPage;
    QUrl website;
    QList<Profile> profiles; // in the order the build gives them, at most two

    // The feedback mailbox of an edition; empty when the build names none.
    QString address(Flavor edition) const;

    // The keys under "ZephleMaker" of a bundle's Info.json. An address is kept only when it is a
    // complete https link with a host, a mailbox only when it is one plain address, so nothing
    // in the data can reach another scheme or add to a mail link's query.
    static Maker from(const platform::Bundle& bundle);
    // The running application's, read once.
    static const Maker& current();

    static bool secureLink(const QUrl& url);
    static bool plainMailbox(const QString& address);
};
