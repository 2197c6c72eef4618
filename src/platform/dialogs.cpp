#include "platform/dialogs.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
class NoDialogs final : public Dialogs {
public:
    int alert(const Alert& a) override
    {
        // Only the first unanswered alert is logged; later ones just return -1.
        if (!told_) {
            told_ = true;
            qInfo("platform: alerts not available without a window system (\"%s\" went unanswered)",
                  qPrintable(a.message));
        }
        return -1;
    }

private:
    bool told_ = false;
};

QMutex installDialogsLock;
std::shared_ptr<Dialogs> installedDialogs;
} // namespace

Dialogs& Dialogs::current()
{
    QMutexLocker locker(&installDialogsLock);
    if (!installedDialogs)
        installedDialogs = std::make_shared<NoDialogs>();
    return *installedDialogs;
}

void Dialogs::install(std::shared_ptr<Dialogs> dialogs)
{
    QMutexLocker locker(&installDialogsLock);
    installedDialogs = std::move(dialogs);
}

} // namespace platform
