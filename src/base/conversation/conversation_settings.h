#pragma once
// The chats' and reports' user settings.
#include "base/foundation/setting.h"

namespace conversation_settings {
// The ids of the chats the user archived, and of those they unarchived (the idle rule no longer
// applies to them). Read item by item: a stray item does not lose the others.
inline const Setting<QVariantList> archivedChats{QStringLiteral("chats.archived")};
inline const Setting<QVariantList> keptChats{QStringLiteral("chats.kept")};
// Whether the reports list shows archived reports too.
inline const Setting<bool> showArchivedReports{QStringLiteral("reports.showArchived"), false};
} // namespace conversation_settings
