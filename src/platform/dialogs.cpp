#include "platform/dialogs.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {
class NoDialogs final : public Dialogs {
public:
    int alert(const Alert& a) override
    {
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

QMutex installLock;
std::shared_ptr<Dialogs> installed;
} // namespace

Dialogs& Dialogs::current()
{
    QMutexLocker locker(&installLock);
    if (!installed)
        installed = std::make_shared<NoDialogs>();
    return *installed;
}

void Dialogs::install(std::shared_ptr<Dialogs> dialogs)
{
    QMutexLocker locker(&installLock);
    installed = std::move(dialogs);
}

} // namespace platform
