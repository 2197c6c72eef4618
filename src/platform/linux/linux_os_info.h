#pragma once
// Linux as the rules see it: "Linux", the distribution's pretty name, and major version 14 so
// the texts name the "Accessibility" pane; the machine's pretty host name and the user's name
// from the password database.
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
};

} // namespace platform::lnx
