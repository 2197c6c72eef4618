/*
 * Maps a picture name to the request that describes its drawing, and lists the names worth
 * rendering. lookup() reads the scheme off the end of the name, strips the suffixes and walks a
 * chain of fixed base names, with the settings panes matched by prefix. names() is a separate list
 * in the same order, so a picture added to the chain has to be added there too. Neither function
 * keeps state between calls.
 */
#include "base/devmodes/picture_catalogue.h"

namespace PictureCatalogue {

namespace {

DocPictureEntry entry(DocPicture p, double w, double h, int settleMs = 2000)
{
    DocPictureEntry e;
    e.picture = p;
    e.size = QSizeF(w, h);
    e.settleMs = settleMs;
    // Derived from the picture here, so a new composed sheet has to join this test; the branches
    // in lookup() never set the flag themselves.
    e.sheet = p == DocPicture::avatars || p == DocPicture::marks || p == DocPicture::pin || p == DocPicture::dockIcon
              || p == DocPicture::highlightSample || p == DocPicture::menubarIcon;
    return e;
}

const QString settingsPrefix = QStringLiteral("settings-");

} // namespace

DocPictureRequest lookup(const QString& name)
{
    DocPictureRequest r;
    if (name.endsWith(QStringLiteral("-light")))
        r.scheme = Palette::Scheme::light;
    else if (name.endsWith(QStringLiteral("-dark")))
        r.scheme = Palette::Scheme::dark;
    // The scheme is read from the full name before this copy is stripped. "pair-light-dark" ends
    // in "-dark", so it asks for dark, and its base becomes "pair".
    QString base = name;
    base.remove(QStringLiteral("-light"));
    base.remove(QStringLiteral("-dark"));
    r.base = base;

    if (base == u"marlo")
        r.entry = entry(DocPicture::marlo, 560, 900);
    else if (base == u"pair")
        r.entry = entry(DocPicture::pair, 520, 600);
    else if (base == u"avatars")
        r.entry = entry(DocPicture::avatars, 720, 192);
    else if (base == u"marks")
        r.entry = entry(DocPicture::marks, 260, 112);
    else if (base == u"pin")
        r.entry = entry(DocPicture::pin, 1260, 240);
    else if (base == u"dock")
        r.entry = entry(DocPicture::dock, 260, 900);
    else if (base == u"dock-site") {
        r.entry = entry(DocPicture::dockSite, 0, 0);
        // Replaces the 0 by 0 above, which Qt counts as a valid size, with the default one of -1
        // by -1, which it does not; isEmpty() holds for both.
        r.entry.size = QSizeF();
        r.entry.clear = true;
        r.entry.fixedDensity = true;
    } else if (base == u"history")
        r.entry = entry(DocPicture::history, 1080, 680, 6000);
    else if (const auto pane = base.startsWith(settingsPrefix)
                                   ? SettingsPanes::fromRawValue(base.mid(settingsPrefix.size()))
                                   : std::nullopt) {
        // Reached only with a pane in hand: an unknown name after the prefix leaves the optional
        // empty, and the chain goes on, in the end to the welcome window.
        r.entry = entry(DocPicture::settings, 900, 760, 3000);
        r.entry.pane = pane;
    } else if (base == u"settings-snippets") {
        // The prefix branch is tried first, so this one is reached only as long as "snippets" is
        // not a pane's raw value.
        r.entry = entry(DocPicture::settingsSnippets, 900, 700);
        r.entry.pane = SettingsPane::lenses;
    } else if (base == u"commands")
        r.entry = entry(DocPicture::commands, 760, 620, 4000);
    else if (base == u"dock-icon")
        r.entry = entry(DocPicture::dockIcon, 640, 190);
    else if (base == u"highlight-sample")
        r.entry = entry(DocPicture::highlightSample, 420, 160);
    else if (base == u"menubar-icon")
        r.entry = entry(DocPicture::menubarIcon, 520, 200);
    else if (base == u"screenshots")
        r.entry = entry(DocPicture::screenshots, 680, 420);
    else if (base == u"teamwork")
        r.entry = entry(DocPicture::teamwork, 1440, 860);
    else
        r.entry = entry(DocPicture::welcome, 600, 560);
    return r;
}

QStringList names()
{
    QStringList n{QStringLiteral("marlo"),     QStringLiteral("pair"),   QStringLiteral("avatars"),
                  QStringLiteral("marks"),     QStringLiteral("pin"),    QStringLiteral("dock"),
                  QStringLiteral("dock-site"), QStringLiteral("history")};
    // Each id must be text that SettingsPanes::fromRawValue() reads back, or lookup() would answer
    // the listed name with the welcome window.
    for (SettingsPane pane : SettingsPanes::all())
        n << settingsPrefix + SettingsPanes::id(pane);
    n << QStringLiteral("settings-snippets") << QStringLiteral("commands") << QStringLiteral("dock-icon")
      << QStringLiteral("highlight-sample") << QStringLiteral("menubar-icon") << QStringLiteral("screenshots")
      << QStringLiteral("teamwork") << QStringLiteral("welcome");
    return n;
}

} // namespace PictureCatalogue
