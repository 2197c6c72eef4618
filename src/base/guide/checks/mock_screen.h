#pragma once
// Canned screens of one task, adding a DNS record for a subdomain, for looks of the guide agent
// without a browser: the hosting provider's domain page in the first tab, the registrar's form
// for records in the second. Each is a picture of the whole 1440 × 900 screen, its numbered
// controls and the words it shows.
#include "base/guide/guide_control.h"

#include <QByteArray>
#include <QString>

namespace Guide {

struct MockScreen {
    QByteArray png; // empty when encoding failed
    GuideControls found;
    QString text; // the control labels in order, then the drawn texts in order
};

// The provider's page (first tab in front), or with `second` the registrar's form.
MockScreen mockScreen(bool second);

} // namespace Guide
