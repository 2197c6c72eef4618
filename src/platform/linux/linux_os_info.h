#pragma once
// Linux as the rules see it: "Linux", the distribution's pretty name, and major version 14 so
// the texts name the "Accessibility" pane; the machine's pretty host name (hostnamed's, else
// /etc/machine-info's, else the host name) and the user's name from the password database.
#include "platform/os_info.h"

namespace platform::lnx {

class LinuxOsInfo final : public OsInfo {
public:
    QString productName() const override;
    QString versionString() const override;
    int majorVersion() const override;
    QString hostName() const override;
    QString userFullName() const override;

    // The full name in a GECOS field: up to the first comma.
    static QString fullNameFromGecos(const QString& gecos);
    // PRETTY_HOSTNAME of a machine-info file (systemd's /etc/machine-info, shell-style
    // assignments); empty when it names none.
    static QString prettyHostnameIn(const QByteArray& machineInfo);
};

} // namespace platform::lnx
