#include "platform/linux/atspi/atspi_mapping.h"

#include <QHash>
#include <QStringList>

namespace platform::lnx::atspi {

namespace {

const QHash<quint32, const char*>& atspiRoleTable()
{
    // AT-SPI's role numbers (atspi-constants) to the platform's role names; roles missing here
    // read as "AXUnknown", and the text, combo-box and menu roles are decided in roleName.
    static const QHash<quint32, const char*> table{
        {1, "AXStaticText"},         // accelerator label
        {2, "AXWindow"},             // alert
        {3, "AXImage"},              // animation
        {5, "AXGroup"},              // calendar
        {6, "AXGroup"},              // canvas
        {7, "AXCheckBox"},           // check box
        {9, "AXColorWell"},          // color chooser
        {10, "AXCell"},              // column header
        {12, "AXDateField"},         // date editor
        {15, "AXSlider"},            // dial
        {16, "AXWindow"},            // dialog
        {17, "AXGroup"},             // directory pane
        {18, "AXGroup"},             // drawing area
        {19, "AXWindow"},            // file chooser
        {20, "AXGroup"},             // filler
        {23, "AXWindow"},            // frame
        {24, "AXGroup"},             // glass pane
        {25, "AXGroup"},             // html container
        {26, "AXImage"},             // icon
        {27, "AXImage"},             // image
        {28, "AXGroup"},             // internal frame
        {29, "AXStaticText"},        // label
        {30, "AXGroup"},             // layered pane
        {31, "AXList"},              // list
        {32, "AXRow"},               // list item
        {34, "AXMenuBar"},           // menu bar
        {36, "AXGroup"},             // option pane
        {37, "AXTab"},               // page tab
        {38, "AXTabGroup"},          // page tab list
        {39, "AXGroup"},             // panel
        {40, "AXTextField"},         // password text
        {41, "AXMenu"},              // popup menu
        {42, "AXProgressIndicator"}, // progress bar
        {43, "AXButton"},            // push button
        {44, "AXRadioButton"},       // radio button
        {46, "AXGroup"},             // root pane
        {47, "AXCell"},              // row header
        {48, "AXScrollBar"},         // scroll bar
        {49, "AXScrollArea"},        // scroll pane
        {51, "AXSlider"},            // slider
        {52, "AXIncrementor"},       // spin button
        {53, "AXSplitGroup"},        // split pane
        {54, "AXGroup"},             // status bar
        {55, "AXTable"},             // table
        {56, "AXCell"},              // table cell
        {57, "AXCell"},              // table column header
        {58, "AXCell"},              // table row header
        {60, "AXTextArea"},          // terminal
        {62, "AXCheckBox"},          // toggle button
        {63, "AXToolbar"},           // tool bar
        {64, "AXHelpTag"},           // tool tip
        {65, "AXOutline"},           // tree
        {66, "AXOutline"},           // tree table
        {68, "AXScrollArea"},        // viewport
        {69, "AXWindow"},            // window
        {71, "AXGroup"},             // header
        {72, "AXGroup"},             // footer
        {75, "AXApplication"},       // application
        {81, "AXStaticText"},        // caption
        {82, "AXWebArea"},           // document frame
        {83, "AXHeading"},           // heading
        {84, "AXGroup"},             // page
        {87, "AXGroup"},             // form
        {88, "AXLink"},              // link
        {90, "AXRow"},               // table row
        {91, "AXRow"},               // tree item
        {92, "AXWebArea"},           // document spreadsheet
        {93, "AXWebArea"},           // document presentation
        {94, "AXWebArea"},           // document text
        {95, "AXWebArea"},           // document web
        {96, "AXWebArea"},           // document email
        {98, "AXList"},              // list box
        {99, "AXGroup"},             // grouping
        {101, "AXGroup"},            // notification
        {102, "AXGroup"},            // info bar
        {103, "AXLevelIndicator"},   // level bar
        {109, "AXGroup"},            // article
        {110, "AXGroup"},            // landmark
        {116, "AXStaticText"},       // static
        {129, "AXMenuButton"},       // push button with a menu
    };
    return table;
}

bool inMenuBar(std::optional<quint32> parentRole) { return parentRole && *parentRole == Role::menuBar; }

// X keysym names and Qt's key names of the keys a menu shows as a glyph.
std::optional<qint64> glyphOf(const QString& key)
{
    static const QHash<QString, qint64> glyphs{
        {QStringLiteral("tab"), 2},     {QStringLiteral("enter"), 4},   {QStringLiteral("kp_enter"), 4},
        {QStringLiteral("space"), 9},   {QStringLiteral("return"), 11}, {QStringLiteral("backspace"), 23},
        {QStringLiteral("escape"), 27}, {QStringLiteral("esc"), 27},    {QStringLiteral("left"), 100},
        {QStringLiteral("right"), 101}, {QStringLiteral("up"), 104},    {QStringLiteral("down"), 106},
    };
    const auto it = glyphs.constFind(key.toLower());
    return it == glyphs.constEnd() ? std::nullopt : std::optional(it.value());
}

// ⌘ is Ctrl, ⌃ is Super, ⌥ is Alt; the bits are the menu's own (⇧ 1, ⌥ 2, ⌃ 4, no ⌘ 8).
std::optional<int> modifierBit(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("control") || n == QLatin1String("ctrl") || n == QLatin1String("primary"))
        return 0;
    if (n == QLatin1String("shift"))
        return 1;
    if (n == QLatin1String("alt") || n == QLatin1String("mod1") || n == QLatin1String("option"))
        return 2;
    if (n == QLatin1String("super") || n == QLatin1String("meta") || n == QLatin1String("mod4")
        || n == QLatin1String("hyper"))
        return 4;
    return std::nullopt;
}

std::optional<KeyEquivalent> fromParts(const QStringList& modifiers, const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    KeyEquivalent k;
    bool command = false;
    for (const QString& m : modifiers) {
        const std::optional<int> bit = modifierBit(m);
        if (!bit)
            return std::nullopt;
        if (*bit == 0)
            command = true;
        else
            k.modifiers |= *bit;
    }
    if (!command)
        k.modifiers |= 8;
    if (key.size() == 1 && key != QLatin1String(" "))
        k.character = key.toUpper();
    else if (const std::optional<qint64> g = glyphOf(key == QLatin1String(" ") ? QStringLiteral("space") : key))
        k.glyph = *g;
    else
        return std::nullopt; // a key the menu has no glyph for, such as F5
    return k;
}

} // namespace

QString roleName(quint32 role, quint64 states, std::optional<quint32> parentRole)
{
    switch (role) {
    case Role::text:
    case Role::entry:
        // Chromium gives a <textarea> as a multi-line entry.
        return QLatin1String(has(states, State::multiLine) ? "AXTextArea" : "AXTextField");
    case Role::section:
    case Role::paragraph:
        // A contenteditable box in Chromium and Electron apps is an editable section or paragraph:
        // the message box of most web chats.
        return QLatin1String(has(states, State::editable) ? "AXTextArea" : "AXGroup");
    case Role::comboBox:
        return QLatin1String(has(states, State::editable) ? "AXComboBox" : "AXPopUpButton");
    case Role::menu:
        // GTK's menu-bar entries are menus holding their items.
        return QLatin1String(inMenuBar(parentRole) ? "AXMenuBarItem" : "AXMenu");
    case Role::menuItem:
    case Role::checkMenuItem:
    case Role::radioMenuItem:
    case Role::tearoffMenuItem:
        return QLatin1String(inMenuBar(parentRole) ? "AXMenuBarItem" : "AXMenuItem");
    case Role::separator:
        return QLatin1String(
            parentRole && (*parentRole == Role::menu || *parentRole == Role::popupMenu) ? "AXMenuItem" : "AXSplitter");
    default:
        break;
    }
    const auto& table = atspiRoleTable();
    const auto it = table.constFind(role);
    return QLatin1String(it == table.constEnd() ? "AXUnknown" : it.value());
}

std::optional<QString> subroleName(quint32 role)
{
    switch (role) {
    case Role::passwordText:
        return QStringLiteral("AXSecureTextField");
    case Role::dialog:
    case 2: // alert
        return QStringLiteral("AXDialog");
    case Role::frame:
    case Role::window:
        return QStringLiteral("AXStandardWindow");
    default:
        return std::nullopt;
    }
}

bool isDialogRole(quint32 role) { return role == Role::dialog || role == 2; }

bool isContainerRole(quint32 role)
{
    return role == Role::filler || role == Role::glassPane || role == Role::layeredPane || role == Role::panel;
}

bool isWindowRole(quint32 role)
{
    return role == Role::frame || role == Role::window || role == Role::dialog || role == 2 || role == 19;
}

bool isMenuRole(quint32 role)
{
    return role == Role::menu || role == Role::menuItem || role == Role::checkMenuItem || role == Role::radioMenuItem
           || role == Role::tearoffMenuItem || role == Role::separator;
}

std::optional<KeyEquivalent> keyEquivalent(const QString& binding)
{
    // GTK gives "mnemonic;path:mnemonic;shortcut": the shortcut is the last part.
    QString b = binding.trimmed();
    if (b.contains(u';'))
        b = b.section(u';', -1).trimmed();
    if (b.isEmpty())
        return std::nullopt;
    if (b.startsWith(u'<')) {
        QStringList mods;
        qsizetype at = 0;
        while (at < b.size() && b[at] == u'<') {
            const qsizetype close = b.indexOf(u'>', at);
            if (close < 0)
                return std::nullopt;
            mods << b.mid(at + 1, close - at - 1);
            at = close + 1;
        }
        return fromParts(mods, b.mid(at));
    }
    // Qt's "Ctrl+Shift+V"; "Ctrl++" is the plus key.
    QStringList parts = b.split(u'+');
    QString key = parts.takeLast();
    if (key.isEmpty() && !parts.isEmpty() && parts.last().isEmpty()) {
        parts.removeLast();
        key = QStringLiteral("+");
    }
    return fromParts(parts, key);
}

} // namespace platform::lnx::atspi
