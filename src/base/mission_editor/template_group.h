#pragma once
// A tab of the template gallery: its name, colour and the ids of the templates it shows.
#include "base/look/palette.h"

#include <QString>
#include <QStringList>

struct TemplateGroup {
    QString name;
    Palette::Tone color;
    QStringList ids;
};
