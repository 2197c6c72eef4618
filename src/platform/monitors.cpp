#include "platform/monitors.h"

#include "platform/keys.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace platform {

LocalMonitors::LocalMonitors() = default;

LocalMonitors::~LocalMonitors()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

MonitorToken LocalMonitors::add(MonitorToken token, quint64 mask, std::function<bool(const InputEvent&)> handler)
{
    if (!installed_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
    entries_.append({token, mask, std::move(handler)});
    return token;
}

bool LocalMonitors::remove(MonitorToken token)
{
    return entries_.removeIf([token](const Entry& e) { return e.token == token; }) > 0;
}

quint64 LocalMonitors::flagsOf(Qt::KeyboardModifiers mods)
{
    // Qt on Linux reports the keys as they are; ⌘ is the Control key here.
    quint64 f = 0;
    if (mods & Qt::ControlModifier)
        f |= ModifierFlag::command;
    if (mods & Qt::MetaModifier)
        f |= ModifierFlag::control;
    if (mods & Qt::AltModifier)
        f |= ModifierFlag::option;
    if (mods & Qt::ShiftModifier)
        f |= ModifierFlag::shift;
    return f;
}

std::optional<InputEvent> LocalMonitors::fromQtKey(int key, quint32 nativeKeysym, Qt::KeyboardModifiers mods,
                                                   const QString& text)
{
    std::optional<int> code;
    if (nativeKeysym)
        code = KeyTable::fromKeysym(nativeKeysym);
    if (!code) {
        switch (key) {
        case Qt::Key_Return:
            code = MacKey::returnKey;
            break;
        case Qt::Key_Enter:
            code = MacKey::keypadEnter;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            code = MacKey::tab;
            break;
        case Qt::Key_Backspace:
            code = MacKey::deleteKey;
            break;
        case Qt::Key_Escape:
            code = MacKey::escape;
            break;
        case Qt::Key_Delete:
            code = MacKey::forwardDelete;
            break;
        case Qt::Key_Left:
            code = MacKey::left;
            break;
        case Qt::Key_Right:
            code = MacKey::right;
            break;
        case Qt::Key_Up:
            code = MacKey::up;
            break;
        case Qt::Key_Down:
            code = MacKey::down;
            break;
        case Qt::Key_Home:
            code = MacKey::home;
            break;
        case Qt::Key_End:
            code = MacKey::end;
            break;
        case Qt::Key_PageUp:
            code = MacKey::pageUp;
            break;
        case Qt::Key_PageDown:
            code = MacKey::pageDown;
            break;
        case Qt::Key_Control:
            code = MacKey::command;
            break;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            code = MacKey::control;
            break;
        case Qt::Key_Super_R:
            code = MacKey::rightControl;
            break;
        case Qt::Key_Alt:
            code = MacKey::option;
            break;
        case Qt::Key_Shift:
            code = MacKey::shift;
            break;
        case Qt::Key_CapsLock:
            code = MacKey::capsLock;
            break;
        case Qt::Key_Menu:
        case Qt::Key_AltGr:
            code = MacKey::function;
            break;
        default:
            if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
                static const int f[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
                code = f[key - Qt::Key_F1];
            } else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
                if (auto t = KeyTable::forCharacter(QChar(key).toLower()))
                    code = t->macKeyCode;
            }
        }
    }
    if (!code)
        return std::nullopt;
    InputEvent e;
    e.type = InputEvent::keyDown;
    e.keyCode = *code;
    e.flags = flagsOf(mods);
    e.charactersIgnoringModifiers = KeyTable::characters(*code, 0);
    e.characters = KeyTable::characters(*code, e.flags);
    // Beyond the ANSI table (accented letters, other scripts) the text Qt gives stands.
    if (e.characters.isEmpty() && !text.isEmpty() && text.at(0).isPrint())
        e.characters = e.charactersIgnoringModifiers = text;
    return e;
}

bool LocalMonitors::dispatch(const InputEvent& e, quint64 maskBit)
{
    bool consumed = false;
    // A handler may remove monitors while it runs; iterate over a copy.
    const QList<Entry> entries = entries_;
    for (const Entry& en : entries)
        if ((en.mask & maskBit) && en.handler && en.handler(e))
            consumed = true;
    return consumed;
}

bool LocalMonitors::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands an event to the window first and then to its widgets; the window's copy counts.
    if (entries_.isEmpty() || !watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    const NsPoint where = nsFromQt(QPointF(QCursor::pos()), primaryGeometry());
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        std::optional<InputEvent> e = fromQtKey(k->key(), k->nativeVirtualKey(), k->modifiers(), k->text());
        if (!e)
            return false;
        e->window = window;
        e->location = where;
        const quint64 modifier = KeyTable::modifierOf(e->keyCode);
        if (modifier) {
            // Qt's modifiers on a modifier's own press do not yet include it.
            quint64 flags = lastFlags_;
            const quint64 independent = modifier & ModifierFlag::independentMask;
            if (event->type() == QEvent::KeyPress)
                flags |= modifier;
            else
                flags &= ~(modifier & ~independent) & ~independent;
            if (flags == lastFlags_)
                return false;
            lastFlags_ = flags;
            e->type = InputEvent::flagsChanged;
            e->flags = flags;
            e->characters.clear();
            e->charactersIgnoringModifiers.clear();
            return dispatch(*e, InputMask::flagsChanged);
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        return dispatch(*e, InputMask::keyDown);
    }
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton)
            return false;
        InputEvent e;
        e.type = InputEvent::leftMouseDown;
        e.flags = flagsOf(m->modifiers());
        e.window = window;
        e.location = nsFromQt(m->globalPosition(), primaryGeometry());
        return dispatch(e, InputMask::leftMouseDown);
    }
    default:
        return false;
    }
}

std::optional<MonitorToken> MonitorsBase::addGlobal(quint64 mask, std::function<void(const InputEvent&)> handler)
{
    const MonitorToken token = next_++;
    if (!startGlobal(token, mask, std::move(handler)))
        return std::nullopt;
    return token;
}

MonitorToken MonitorsBase::addLocal(quint64 mask, std::function<bool(const InputEvent&)> handler)
{
    return local_.add(next_++, mask, std::move(handler));
}

void MonitorsBase::remove(MonitorToken token)
{
    if (!local_.remove(token))
        stopGlobal(token);
}

bool NoGlobalMonitors::startGlobal(MonitorToken, quint64, std::function<void(const InputEvent&)>)
{
    if (!told_) {
        told_ = true;
        qInfo("platform: global input monitors not available %s (told not granted)", qPrintable(why_));
    }
    return false;
}

} // namespace platform
