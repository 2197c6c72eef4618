/*
 * Holds the fixed sets of accessibility roles and the conversion from a role to its short text.
 */
#include "base/guide/guide_roles.h"

namespace Guide {

const QSet<QString>& roles()
{
    static const QSet<QString> set{
        QStringLiteral("AXButton"),
        QStringLiteral("AXCheckBox"),
        QStringLiteral("AXRadioButton"),
        QStringLiteral("AXPopUpButton"),
        QStringLiteral("AXMenuButton"),
        QStringLiteral("AXMenuBarItem"),
        QStringLiteral("AXTextField"),
        QStringLiteral("AXSearchField"),
        QStringLiteral("AXLink"),
        QStringLiteral("AXRow"),
        QStringLiteral("AXCell"),
        QStringLiteral("AXSlider"),
        QStringLiteral("AXDisclosureTriangle"),
        QStringLiteral("AXComboBox"),
        QStringLiteral("AXTab"),
        QStringLiteral("AXIncrementor"),
        QStringLiteral("AXTextArea"),
    };
    return set;
}

const QSet<QString>& inputs()
{
    // Spelled as roleText() returns them, not as the system names them: "AXTextField" becomes
    // "textfield". A raw role looked up here would never match.
    static const QSet<QString> set{QStringLiteral("textfield"), QStringLiteral("searchfield"),
                                   QStringLiteral("textarea"), QStringLiteral("combobox")};
    return set;
}

QString roleText(const QString& role)
{
    QString t = role;
    // Works on a copy, because remove() changes the string in place.
    return t.remove(QStringLiteral("AX")).toLower();
}

} // namespace Guide
