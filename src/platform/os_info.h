#pragma once
// What the system calls itself and the machine and user it runs for. Any thread may ask.
#include <QString>

namespace platform {

class OsInfo {
public:
    virtual ~OsInfo() = default;
    virtual QString productName() const = 0;
    virtual QString versionString() const = 0;
    // The release the texts and rules are chosen by (14 names the panes "Accessibility").
    virtual int majorVersion() const = 0;
    virtual QString hostName() const = 0;
    virtual QString userFullName() const = 0;
};

} // namespace platform
