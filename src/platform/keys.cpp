/*
 * Translates between key codes, X11 keysyms and typed characters by scanning one constant table,
 * and refuses synthetic keys on a desktop that cannot send them. Modifier flags have their own
 * mappings beside the table, so a change to a modifier row must be matched there. A code, keysym
 * or character without a match gives zero, an empty string or no value.
 */
#include "platform/keys.h"

namespace platform {

namespace {
// One key in all its forms. Keys whose character does not depend on ⇧ repeat it in both columns,
// which the reverse lookups rely on to tell them from shifted symbols.
struct Row {
    int code;
    quint32 keysym;   // unshifted
    char16_t plain;   // what it types without ⇧ (0: nothing printable)
    char16_t shifted; // with ⇧
};

// The ANSI layout's printable keys and the named ones.
constexpr Row rows[] = {
    {0, 'a', u'a', u'A'},
    {1, 's', u's', u'S'},
    {2, 'd', u'd', u'D'},
    {3, 'f', u'f', u'F'},
    {4, 'h', u'h', u'H'},
    {5, 'g', u'g', u'G'},
    {6, 'z', u'z', u'Z'},
    {7, 'x', u'x', u'X'},
    {8, 'c', u'c', u'C'},
    {9, 'v', u'v', u'V'},
    {11, 'b', u'b', u'B'},
    {12, 'q', u'q', u'Q'},
    {13, 'w', u'w', u'W'},
    {14, 'e', u'e', u'E'},
    {15, 'r', u'r', u'R'},
    {16, 'y', u'y', u'Y'},
    {17, 't', u't', u'T'},
    {18, '1', u'1', u'!'},
    {19, '2', u'2', u'@'},
    {20, '3', u'3', u'#'},
    {21, '4', u'4', u'$'},
    {22, '6', u'6', u'^'},
    {23, '5', u'5', u'%'},
    {24, '=', u'=', u'+'},
    {25, '9', u'9', u'('},
    {26, '7', u'7', u'&'},
    {27, '-', u'-', u'_'},
    {28, '8', u'8', u'*'},
    {29, '0', u'0', u')'},
    {30, ']', u']', u'}'},
    {31, 'o', u'o', u'O'},
    {32, 'u', u'u', u'U'},
    {33, '[', u'[', u'{'},
    {34, 'i', u'i', u'I'},
    {35, 'p', u'p', u'P'},
    {37, 'l', u'l', u'L'},
    {38, 'j', u'j', u'J'},
    {39, '\'', u'\'', u'"'},
    {40, 'k', u'k', u'K'},
    {41, ';', u';', u':'},
    {42, '\\', u'\\', u'|'},
    {43, ',', u',', u'<'},
    {44, '/', u'/', u'?'},
    {45, 'n', u'n', u'N'},
    {46, 'm', u'm', u'M'},
    {47, '.', u'.', u'>'},
    {49, ' ', u' ', u' '},
    {50, '`', u'`', u'~'},
    {36, 0xff0d, u'\r', u'\r'},
    {48, 0xff09, u'\t', u'\t'},
    {51, 0xff08, 0x7f, 0x7f},
    {53, 0xff1b, 0x1b, 0x1b},
    {76, 0xff8d, 0x03, 0x03},
    {55, 0xffe3, 0, 0},
    {54, 0xffe4, 0, 0},
    {56, 0xffe1, 0, 0},
    {60, 0xffe2, 0, 0},
    {58, 0xffe9, 0, 0},
    {61, 0xffea, 0, 0},
    {59, 0xffeb, 0, 0},
    {62, 0xffec, 0, 0},
    {57, 0xffe5, 0, 0},
    {63, 0xff67, 0, 0},
    {123, 0xff51, 0xf702, 0xf702},
    {124, 0xff53, 0xf703, 0xf703},
    {125, 0xff54, 0xf701, 0xf701},
    {126, 0xff52, 0xf700, 0xf700},
    {115, 0xff50, 0xf729, 0xf729},
    {119, 0xff57, 0xf72b, 0xf72b},
    {116, 0xff55, 0xf72c, 0xf72c},
    {121, 0xff56, 0xf72d, 0xf72d},
    {117, 0xffff, 0xf728, 0xf728},
    {122, 0xffbe, 0xf704, 0xf704},
    {120, 0xffbf, 0xf705, 0xf705},
    {99, 0xffc0, 0xf706, 0xf706},
    {118, 0xffc1, 0xf707, 0xf707},
    {96, 0xffc2, 0xf708, 0xf708},
    {97, 0xffc3, 0xf709, 0xf709},
    {98, 0xffc4, 0xf70a, 0xf70a},
    {100, 0xffc5, 0xf70b, 0xf70b},
    {101, 0xffc6, 0xf70c, 0xf70c},
    {109, 0xffc7, 0xf70d, 0xf70d},
    {103, 0xffc8, 0xf70e, 0xf70e},
    {111, 0xffc9, 0xf70f, 0xf70f},
};

// A linear scan; the pointer returned is into the constant table, so it stays valid, and is null
// for an unlisted code.
const Row* byCode(int code)
{
    for (const Row& r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}
} // namespace

quint32 KeyTable::keysym(int code)
{
    const Row* r = byCode(code);
    return r ? r->keysym : 0;
}

// The shift state is not reported: both 'a' and 'A' give code 0, and '!' gives 18, the key of '1'.
// The range test on the shifted column keeps control characters and the 0xf7xx values from being
// taken for keysyms.
std::optional<int> KeyTable::fromKeysym(quint32 sym)
{
    // Keysyms of upper-case letters and shifted symbols are their Latin-1 characters.
    for (const Row& r : rows)
        if (r.keysym == sym || (r.shifted >= 0x20 && r.shifted < 0x7f && r.shifted != r.plain && r.shifted == sym))
            return r.code;
    if (sym == 0xfe03) // ISO_Level3_Shift (AltGr) works as the function key
        return MacKey::function;
    return std::nullopt;
}

// Gives the left-hand key for each flag held, in the fixed order below, with the same keysyms as
// the table's modifier rows. Command therefore becomes Control_L, and control becomes Super_L.
// Caps lock and function flags add nothing.
QList<quint32> KeyTable::modifierKeysyms(quint64 flags)
{
    constexpr struct {
        quint64 flag;
        quint32 keysym;
    } held[] = {
        {ModifierFlag::command, 0xffe3}, // Control_L
        {ModifierFlag::control, 0xffeb}, // Super_L
        {ModifierFlag::option, 0xffe9},  // Alt_L
        {ModifierFlag::shift, 0xffe1},   // Shift_L
    };
    QList<quint32> out;
    for (const auto& m : held)
        if (flags & m.flag)
            out << m.keysym;
    return out;
}

// Combines the general flag with the one for its side, so a test for either works. Function and
// caps lock have no side, and 0 means the key is not a modifier.
quint64 KeyTable::modifierOf(int code)
{
    switch (code) {
    case MacKey::command:
        return ModifierFlag::command | ModifierFlag::leftCommand;
    case MacKey::rightCommand:
        return ModifierFlag::command | ModifierFlag::rightCommand;
    case MacKey::shift:
        return ModifierFlag::shift | ModifierFlag::leftShift;
    case MacKey::rightShift:
        return ModifierFlag::shift | ModifierFlag::rightShift;
    case MacKey::option:
        return ModifierFlag::option | ModifierFlag::leftOption;
    case MacKey::rightOption:
        return ModifierFlag::option | ModifierFlag::rightOption;
    case MacKey::control:
        return ModifierFlag::control | ModifierFlag::leftControl;
    case MacKey::rightControl:
        return ModifierFlag::control | ModifierFlag::rightControl;
    case MacKey::function:
        return ModifierFlag::function;
    case MacKey::capsLock:
        return ModifierFlag::capsLock;
    default:
        return 0;
    }
}

QString KeyTable::characters(int code, quint64 flags)
{
    const Row* r = byCode(code);
    if (!r || !r->plain)
        return {};
    const bool letter = r->plain >= u'a' && r->plain <= u'z';
    // Caps lock raises letters only: code 18 still types "1" under it and "!" with shift. Shift
    // and caps lock together give the capital; they do not cancel out.
    const bool upper = (flags & ModifierFlag::shift) || (letter && (flags & ModifierFlag::capsLock));
    return QString(QChar(upper ? r->shifted : r->plain));
}

std::optional<KeyTable::Typed> KeyTable::forCharacter(QChar ch)
{
    for (const Row& r : rows) {
        // Modifier rows type nothing, and keypad Enter is skipped so that its character never
        // selects that key.
        if (!r.plain || r.code == MacKey::keypadEnter)
            continue;
        // Tested before the shifted column, so a space, the same in both, needs no shift; 'A'
        // falls through and gives code 0 with shift.
        if (ch.unicode() == r.plain)
            return Typed{r.code, false};
        if (ch.unicode() == r.shifted)
            return Typed{r.code, true};
    }
    // The table lists Return as a carriage return, so a line feed needs its own case.
    if (ch == QLatin1Char('\n'))
        return Typed{MacKey::returnKey, false};
    return std::nullopt;
}

bool NoKeys::post(const KeyEvent&)
{
    // The flag is set and its old value read in one atomic step, so posts from several threads
    // still log a single line.
    if (!told_.test_and_set())
        qInfo("platform: synthetic keys not available %s (told not granted)", qPrintable(why_));
    return false;
}

} // namespace platform
