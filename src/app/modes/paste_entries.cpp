// Paste's launch modes: the picture labels and the paste target check.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/paste/checks/target_check.h"
#include "base/paste/paste_deps.h"
#include "base/paste/picture_labels.h"
#include "base/snippets/checks/lens_checks.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QTemporaryDir>

using namespace devmodes;

namespace modes {

void addPasteEntries(DevModeTable& t)
{
    t[SelfTest::pictureLabels] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        // The labels go on from the stored counter, as the next pastes would, but on a copy of
        // it: a check leaves the user's numbering as it was.
        QTemporaryDir dir;
        if (!dir.isValid()) {
            io.printError(QStringLiteral("picture labels: no scratch folder for the check"));
            return 1;
        }
        const PasteDeps deps = PasteDeps::process();
        platform::Defaults copy(QStringLiteral("picture-labels"), dir.path() + QStringLiteral("/defaults.json"));
        for (const QString& key : PictureLabels::keys())
            if (const std::optional<QVariant> value = deps.defaults->object(key))
                copy.set(key, *value);
        io.printError(QStringLiteral("picture labels: on a copy of the picture counter in %1, removed at the end")
                          .arg(dir.path()));
        PictureLabels labels(copy, *deps.clock);
        for (int i = 0; i < 3; ++i)
            io.print(LensChecks::quoted(labels.next()));
        return 0;
    };
    t[DevFlag::pasteTargetCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        TargetCheck check(PasteDeps::process(), [&io](const QString& line) { io.print(line); });
        io.exit(check.run(launch.grok));
    };
}

} // namespace modes
