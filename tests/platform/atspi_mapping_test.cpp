// How AT-SPI's answers read in the platform's vocabulary, without a bus: roles by toolkit
// spelling, menu key bindings as Qt and GTK write them, and a session without an accessibility
// bus answering "cannot complete" with one line in the log.
#include "platform/linux/atspi/atspi_mapping.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "support/atspi_session.h"

#include <gtest/gtest.h>

namespace {

namespace atspi = platform::lnx::atspi;
namespace Role = atspi::Role;
// The state set is a 64-bit mask indexed by state number, so the one is widened before the shift;
// a plain int could not reach the upper half.
constexpr quint64 multiLineState = quint64(1) << atspi::State::multiLine;
constexpr quint64 editableState = quint64(1) << atspi::State::editable;

} // namespace

TEST(AtspiMapping, RolesTakeTheirStatesAndParentsIntoAccount)
{
    // A parent of nullopt means the caller gives no parent role; the rows that pass one are those
    // where it matters or must not disturb the answer.
    struct Case {
        quint32 role;
        quint64 states;
        std::optional<quint32> parent;
        const char* name;
    };
    // The same role number appears with different states or parents on purpose. A section is
    // AXGroup with no states but AXTextArea once editable, and a menuItem is AXMenuBarItem under a
    // menuBar but AXMenuItem under a popupMenu. An unknown number such as 999 still gets a name,
    // AXUnknown.
    const Case cases[] = {
        {Role::pushButton, 0, std::nullopt, "AXButton"},
        {Role::text, multiLineState, std::nullopt, "AXTextArea"},
        {Role::text, 0, std::nullopt, "AXTextField"},
        {Role::entry, 0, std::nullopt, "AXTextField"},
        {Role::entry, multiLineState, std::nullopt, "AXTextArea"},    // Chromium's <textarea>
        {Role::section, editableState, std::nullopt, "AXTextArea"},   // a contenteditable box
        {Role::paragraph, editableState, std::nullopt, "AXTextArea"}, // the same in a <p>
        {Role::section, 0, std::nullopt, "AXGroup"},
        {Role::paragraph, 0, std::nullopt, "AXGroup"},
        {Role::passwordText, 0, std::nullopt, "AXTextField"},
        {Role::comboBox, 0, std::nullopt, "AXPopUpButton"},
        {Role::comboBox, editableState, std::nullopt, "AXComboBox"},
        {Role::menuItem, 0, Role::menuBar, "AXMenuBarItem"},
        {Role::menuItem, 0, Role::popupMenu, "AXMenuItem"},
        {Role::menu, 0, Role::menuBar, "AXMenuBarItem"}, // GTK's menu-bar entries
        {Role::menu, 0, Role::menuItem, "AXMenu"},
        {Role::popupMenu, 0, Role::menuItem, "AXMenu"},
        {Role::frame, 0, Role::application, "AXWindow"},
        {Role::label, 0, std::nullopt, "AXStaticText"},
        {32, 0, std::nullopt, "AXRow"},         // list item
        {90, 0, std::nullopt, "AXRow"},         // table row
        {52, 0, std::nullopt, "AXIncrementor"}, // spin button
        {37, 0, std::nullopt, "AXTab"},         // page tab
        {66, 0, std::nullopt, "AXOutline"},     // tree table
        {95, 0, std::nullopt, "AXWebArea"},     // document web
        {999, 0, std::nullopt, "AXUnknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(atspi::roleName(c.role, c.states, c.parent), QLatin1String(c.name)) << c.role;
    // The role of a password box is the plain AXTextField, so only the subrole tells it from an
    // ordinary field.
    EXPECT_EQ(atspi::subroleName(Role::passwordText), QStringLiteral("AXSecureTextField"));
    EXPECT_EQ(atspi::subroleName(Role::pushButton), std::nullopt);
}

TEST(AtspiMapping, KeyBindingsInEveryToolkitsSpelling)
{
    // Modifiers count from Ctrl as the command key, which adds nothing: 1 is Shift, 2 is Alt, 4 is
    // Super, and 8 says that Ctrl is absent. Alt+Left is therefore 2 | 8 = 10, while Ctrl+Alt+L is
    // just 2.
    struct Case {
        const char* binding;
        const char* character;
        qint64 glyph;
        qint64 modifiers;
    };
    // Letters come back in upper case however the toolkit wrote them. A key that has no character
    // leaves it empty and sets a glyph instead. In "Ctrl++" the last plus is the key itself, not a
    // separator.
    const Case cases[] = {
        {"<Control>v", "V", 0, 0},
        {"<Primary><Shift>n", "N", 0, 1},
        {"n;<Alt>f:n;<Control>n", "N", 0, 0}, // GTK: mnemonic;path;shortcut
        {"Ctrl+V", "V", 0, 0},
        {"Ctrl+Shift+K", "K", 0, 1},
        {"Ctrl+Alt+L", "L", 0, 2},
        {"Meta+Backspace", "", 23, 4 | 8}, // Super is ⌃; no Ctrl, no ⌘
        {"Ctrl++", "+", 0, 0},
        {"Ctrl+Return", "", 11, 0},
        {"Alt+Left", "", 100, 2 | 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        const std::optional<atspi::KeyEquivalent> k = atspi::keyEquivalent(QString::fromUtf8(c.binding));
        // The result is dereferenced below, so a binding that does not parse ends the test here.
        ASSERT_TRUE(k);
        EXPECT_EQ(k->character, QString::fromUtf8(c.character));
        EXPECT_EQ(k->glyph, c.glyph);
        EXPECT_EQ(k->modifiers, c.modifiers);
    }
    // A function key has neither character nor glyph here, with or without Ctrl. An unknown
    // modifier rejects the whole binding instead of passing for a bare x, and "n;" holds a
    // mnemonic but no shortcut.
    for (const char* none : {"", "F5", "Ctrl+F5", "<Hyperactive>x", "n;"})
        EXPECT_FALSE(atspi::keyEquivalent(QString::fromUtf8(none))) << none;
}

TEST(AtspiMapping, WithoutAnAccessibilityBusEveryRequestCannotCompleteAndSaysSoOnce)
{
    // A session bus address where nothing listens.
    const auto bus = std::make_shared<platform::lnx::AtspiBus>(QStringLiteral("unix:path=/nonexistent/zephle-bus"));
    // This variable can name an accessibility bus directly, without the session bus being asked,
    // so a desktop that sets it could let the requests through. It stays unset for the rest of the
    // process.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    platform::lnx::AtspiAccessibility ax(bus);
    // Capturing starts before the first request, since that is the one expected to write the line.
    atspitest::PlatformLines log;
    const platform::AxElement app = ax.application(4242);
    EXPECT_EQ(ax.attribute(app, "AXRole").error, platform::AxError::cannotComplete);
    EXPECT_EQ(ax.attribute(app, "AXFocusedUIElement").error, platform::AxError::cannotComplete);
    // Node 7 was never read from a bus; the element is built by hand with this backend's id, and
    // still the missing bus is what gets reported.
    EXPECT_EQ(ax.perform(platform::AxElement{app.backend, 4242, 7}, "AXPress"), platform::AxError::cannotComplete);
    EXPECT_EQ(ax.elementAtPosition(app, {10, 10}).error, platform::AxError::cannotComplete);
    // Four requests failed above, yet one line in total is allowed; the next check shows that it
    // is the one giving the reason.
    EXPECT_EQ(log.lines().size(), 1) << qPrintable(log.lines().join('\n'));
    EXPECT_EQ(log.count("not available (no session bus"), 1) << qPrintable(log.lines().join('\n'));
}
