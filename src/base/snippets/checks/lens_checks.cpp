/*
 * Runs two scenarios against a snippet library and prints the outcome as text for a person or a
 * script to compare. show() turns the state of the sets into one line and quoted() makes invisible
 * characters visible, so each step yields one printed line even when a snippet's text spans
 * several. The scenarios write to and delete from the store they are given.
 */
#include "base/snippets/checks/lens_checks.h"

#include "base/foundation/atomic_file.h"

#include <QFile>

namespace LensChecks {

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    // The loop goes by UTF-16 unit. Both halves of a surrogate pair lie above the control range,
    // so an emoji passes through unchanged.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case 0:
            out += QStringLiteral("\\0");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out + u'"';
}

QString show(const LensStore& store, const QString& label)
{
    const QSet<QString> off = store.offSets();
    QStringList sets;
    for (const QString& set : store.sets()) {
        QStringList names;
        for (const Lens& l : store.lenses(set))
            names.append(l.name);
        sets.append(set + (off.contains(set) ? QStringLiteral(" (off)") : QString()) + QStringLiteral(" [")
                    + names.join(u' ') + u']');
    }
    return label + QStringLiteral(": ") + sets.join(QStringLiteral("  "));
}

void defaults(const LensStore& store, const Print& print)
{
    store.seedDefaults();
    print(show(store, QStringLiteral("first load")));
    for (const Lens& l : store.lenses(LensStore::mine))
        if (l.name == QLatin1String("formal")) {
            store.deleteLens(l);
            break;
        }
    // The file is written directly instead of through save(), as an edit made outside the app
    // would be, and the seeding that follows has to cope with it.
    foundation::writeFileAtomically(store.userRoot() + QStringLiteral("/plain.md"), "# plain\n\nmine\n");
    store.seedDefaults();
    print(show(store, QStringLiteral("formal deleted, plain edited, next launch")));
    QStringList changed;
    for (const QString& name : store.restoreDefaults(false))
        changed.append(quoted(name));
    print(QStringLiteral("restore: changed [") + changed.join(QStringLiteral(", ")) + u']');
    print(show(store, QStringLiteral("after restore")));
}

void saveAndExpand(const LensStore& store, const Print& print)
{
    // The bodies hold what is easily lost in a round trip through a file: a trailing space, an
    // emoji with its variation selector, indentation and a blank line.
    const QList<std::pair<QString, QString>> tests{
        {QStringLiteral("zzspace"), QStringLiteral("\U0001F3DE\uFE0F {n} ")},
        {QStringLiteral("zzlines"), QStringLiteral("first line\n  indented second\n\nafter a blank ")},
    };
    for (const auto& [name, body] : tests) {
        const LensSaved saved = store.save(name, QStringLiteral("test"), body, LensStore::mine, std::nullopt);
        if (!saved.ok())
            continue;
        print(name + QStringLiteral(" → ") + quoted(store.expansion(name).value_or(QStringLiteral("nil"))));
        // The test file goes again at once, so that the library does not keep it. A failed save
        // leaves the loop earlier and prints nothing.
        QFile::remove(saved.lens->url);
    }
}

} // namespace LensChecks
