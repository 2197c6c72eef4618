// The one translation between the platform's key codes, characters, keysyms and Qt's keys.
#include "platform/keys.h"
#include "platform/monitors.h"

#include <gtest/gtest.h>

using namespace platform;

// Each row is checked in both directions, so a key's plain keysym has to lead back to the very
// code it came from. The character columns follow the platform and not Qt: the arrow gives a
// private-use character, delete gives 0x7f, and a modifier such as command has a keysym but gives
// no characters.
TEST(KeyTable, CodesCharactersAndKeysymsAgree)
{
    const struct {
        int code;
        quint32 keysym;
        QString plain, shifted;
    } cases[] = {
        {MacKey::v, 'v', "v", "V"},
        {MacKey::a, 'a', "a", "A"},
        {18, '1', "1", "!"},
        {MacKey::space, ' ', " ", " "},
        {MacKey::returnKey, 0xff0d, "\r", "\r"},
        {MacKey::deleteKey, 0xff08, QString(QChar(0x7f)), QString(QChar(0x7f))},
        {MacKey::escape, 0xff1b, QString(QChar(0x1b)), QString(QChar(0x1b))},
        {MacKey::up, 0xff52, QString(QChar(0xf700)), QString(QChar(0xf700))},
        {MacKey::command, 0xffe3, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyTable::keysym(c.code), c.keysym) << c.code;
        EXPECT_EQ(KeyTable::fromKeysym(c.keysym), c.code) << c.code;
        EXPECT_EQ(KeyTable::characters(c.code, 0), c.plain) << c.code;
        EXPECT_EQ(KeyTable::characters(c.code, ModifierFlag::shift), c.shifted) << c.code;
    }
    // Shifted keysyms (the upper-case letter, the symbol) find their key too.
    EXPECT_EQ(KeyTable::fromKeysym('V'), MacKey::v);
    EXPECT_EQ(KeyTable::fromKeysym('!'), 18);
    // Caps lock alone raises a letter just as shift does.
    EXPECT_EQ(KeyTable::characters(MacKey::v, ModifierFlag::capsLock), "V");
    EXPECT_EQ(KeyTable::forCharacter(QChar('V'))->macKeyCode, MacKey::v);
    // The shift flag belongs to the answer: 'V' and 'v' share one key code, so whoever types the
    // character must also know to hold shift.
    EXPECT_TRUE(KeyTable::forCharacter(QChar('V'))->shift);
    // A character that no key of the table gives has an empty answer, not a nearest match such as
    // the e key.
    EXPECT_FALSE(KeyTable::forCharacter(QChar(0x00e9)));
    // A right-hand modifier carries the general flag along with its own side's flag, so a check
    // for command alone still matches it.
    EXPECT_EQ(KeyTable::modifierOf(MacKey::rightCommand), ModifierFlag::command | ModifierFlag::rightCommand);
    EXPECT_EQ(KeyTable::modifierOf(MacKey::v), 0u);
}

// Rows with keysym 0 must be found from Qt's key alone. Qt's text cannot be passed on as it is:
// Control+V arrives as the control character 0x16 and has to become "v", Return and Enter both
// arrive as "\r" yet differ in code and characters, and F5 arrives with no text but still gets a
// function-key character.
TEST(LocalMonitors, QtKeysBecomeThePlatformsEvents)
{
    const struct {
        int qtKey;
        quint32 keysym;
        Qt::KeyboardModifiers mods;
        QString text;
        int code;
        quint64 flags;
        QString characters;
    } cases[] = {
        // ⌘ is the Control key on Linux; the characters keep the letter.
        {Qt::Key_V, 'v', Qt::ControlModifier, QString(QChar(0x16)), MacKey::v, ModifierFlag::command, "v"},
        {Qt::Key_Escape, 0xff1b, Qt::NoModifier, QString(QChar(0x1b)), MacKey::escape, 0, QString(QChar(0x1b))},
        {Qt::Key_Return, 0, Qt::NoModifier, "\r", MacKey::returnKey, 0, "\r"},
        {Qt::Key_Enter, 0, Qt::NoModifier, "\r", MacKey::keypadEnter, 0, QString(QChar(0x03))},
        {Qt::Key_Exclam, '!', Qt::ShiftModifier, "!", 18, ModifierFlag::shift, "!"},
        {Qt::Key_Z, 0, Qt::MetaModifier | Qt::AltModifier, "z", MacKey::z, ModifierFlag::control | ModifierFlag::option,
         "z"},
        {Qt::Key_F5, 0, Qt::NoModifier, "", 96, 0, QString(QChar(0xf708))},
    };
    for (const auto& c : cases) {
        const auto e = LocalMonitors::fromQtKey(c.qtKey, c.keysym, c.mods, c.text);
        // The checks below dereference the event, so a key that was not translated has to end the
        // test here.
        ASSERT_TRUE(e) << c.qtKey;
        EXPECT_EQ(e->keyCode, c.code) << c.qtKey;
        EXPECT_EQ(e->flags, c.flags) << c.qtKey;
        EXPECT_EQ(e->characters, c.characters) << c.qtKey;
    }
    // A key beyond the ANSI layout is none of the platform's keys.
    EXPECT_FALSE(LocalMonitors::fromQtKey(Qt::Key_Eacute, 0, Qt::NoModifier, "é"));
}
