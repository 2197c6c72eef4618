/*
 * Composes a fake browser screen from lists and turns it into a PNG, a control list and a string
 * of words. mockScreen adds the two tabs and the address bar first, then first or second adds the
 * page, and picture paints what the Builder holds. The order matters: picture finds the tabs and
 * the bar by their places 0, 1 and 2, and a control's number is its place plus one. Since picture
 * and words come from the same Builder, a change to a page reaches both.
 */
#include "base/guide/checks/mock_screen.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace Guide {

namespace {

using platform::AxRect;

// Takes a share from 0 for black to 1 for white, the range fromRgbF accepts.
QColor gray(double white) { return QColor::fromRgbF(float(white), float(white), float(white)); }
const QColor red{0xff, 0x3b, 0x30};
const QColor blue{0x00, 0x7a, 0xff};

struct Drawn {
    QString text;
    AxRect rect;
    double size;
    QColor colour;
    bool bold;
};

// Controls, plain texts and outlines are kept apart because they end up in different places:
// controls get numbers and go out in `found`, texts are painted and join the words, and outlines
// exist in the picture alone.
struct Builder {
    GuideControls found;
    QList<Drawn> texts;
    QList<AxRect> outlines;

    void control(const QString& role, const QString& label, AxRect frame, bool outline = false)
    {
        GuideControl c;
        // Counted before the append, so the first control is 1. Putting a new control between
        // others shifts the numbers of those after it.
        c.n = int(found.size()) + 1;
        c.role = role;
        c.label = label;
        c.frame = frame;
        found << c;
        if (outline)
            outlines << frame;
    }
    void text(const QString& s, AxRect r, double size, QColor colour = Qt::black, bool bold = false)
    {
        texts << Drawn{s, r, size, colour, bold};
    }
};

QFont font(double size, bool bold = false)
{
    QFont f;
    // Sizes are pixels rather than points, so the text does not grow or shrink with the resolution
    // of the machine that paints it. A fraction is cut off.
    f.setPixelSize(int(size));
    f.setBold(bold);
    return f;
}

// A text's rectangle places it; a word taller or longer than its box still shows whole, as the
// agent reads these pictures.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;

// The negative right and bottom values pull those edges in: {90, 52, 420, 30} with 10 and 6
// becomes {100, 58, 400, 18}.
QRectF inset(const AxRect& r, double dx, double dy) { return r.toQRectF().adjusted(dx, dy, -dx, -dy); }

void rounded(QPainter& p, const AxRect& r, double radius, const QColor& fill)
{
    QPainterPath path;
    path.addRoundedRect(r.toQRectF(), radius, radius);
    p.fillPath(path, fill);
}

void label(QPainter& p, const AxRect& r, double dx, double dy, const QString& s, double size,
           const QColor& colour = Qt::black)
{
    p.setFont(font(size));
    p.setPen(colour);
    p.drawText(inset(r, dx, dy), textFlags, s);
}

// Needs at least three controls in the Builder, as the tabs and the bar are read by index. Later
// painting lies over earlier, so the grey strip comes first, then the tabs and bar on it, then
// outlines, and labels and texts last.
QByteArray picture(const Builder& b, bool second)
{
    QImage image(1440, 900, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, 1440, 90), gray(0.93));
    const GuideControl& tab1 = b.found[0];
    const GuideControl& tab2 = b.found[1];
    const GuideControl& bar = b.found[2];
    // The tab in front is white and the other a darker grey; `second` swaps the two.
    rounded(p, tab1.frame, 6, second ? gray(0.85) : QColor(Qt::white));
    label(p, tab1.frame, 10, 6, tab1.label, 13);
    rounded(p, tab2.frame, 6, second ? QColor(Qt::white) : gray(0.85));
    label(p, tab2.frame, 10, 6, tab2.label, 13);
    rounded(p, bar.frame, 8, Qt::white);
    label(p, bar.frame, 12, 6, bar.label, 14);
    p.setPen(QPen(gray(0.6), 1));
    // Without this the outlines would be filled with whatever brush the painter holds.
    p.setBrush(Qt::NoBrush);
    for (const AxRect& r : b.outlines)
        p.drawRoundedRect(r.toQRectF(), 6, 6);
    // Tabs and the address bar have their labels already. The form's text fields are left as empty
    // boxes, so their labels stand in `found` and the words but are not painted inside them.
    for (const GuideControl& c : b.found) {
        if (c.role == QLatin1String("button") || c.role == QLatin1String("popupbutton"))
            label(p, c.frame, 8, 6, c.label, 14);
        else if (c.role == QLatin1String("link"))
            label(p, c.frame, 8, 6, c.label, 14, blue);
    }
    for (const Drawn& t : b.texts) {
        p.setFont(font(t.size, t.bold));
        p.setPen(t.colour);
        p.drawText(t.rect.toQRectF(), textFlags, t.text);
    }
    // The painter has to let go of the image before it is encoded.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

// After the three browser controls, Refresh is number 4, Edit 5, Copy 6 and Learn more 7.
void first(Builder& b)
{
    b.text(QStringLiteral("Domains"), {80, 120, 400, 40}, 30, Qt::black, true);
    b.text(QStringLiteral("demo.mysite.example"), {100, 200, 500, 28}, 20, Qt::black, true);
    b.text(QStringLiteral("Invalid Configuration"), {100, 232, 300, 22}, 15, red);
    b.control(QStringLiteral("button"), QStringLiteral("Refresh"), {1180, 200, 90, 32}, true);
    b.control(QStringLiteral("button"), QStringLiteral("Edit"), {1280, 200, 70, 32}, true);
    b.text(QStringLiteral("Set the following record on your DNS provider to continue:"), {100, 290, 900, 22}, 15);
    const QStringList heads{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")};
    // The headings fall at 100, 300 and 500, the same left edges as the record's three values
    // below.
    for (int i = 0; i < heads.size(); ++i)
        b.text(heads[i], {100.0 + 200 * i, 330, 180, 20}, 13, gray(0.5), true);
    b.text(QStringLiteral("CNAME"), {100, 360, 180, 22}, 16);
    b.text(QStringLiteral("demo"), {300, 360, 180, 22}, 16);
    b.text(QStringLiteral("3d9e6a1f7c2b5e84.hostlane-dns-052.example"), {500, 360, 520, 22}, 16);
    b.control(QStringLiteral("button"), QStringLiteral("Copy"), {1030, 356, 60, 28}, true);
    b.control(QStringLiteral("link"), QStringLiteral("Learn more"), {100, 410, 120, 20});
}

// Here the type popup is number 4, Host 5, Answer / Value 6, TTL 7 and Add 8.
void second(Builder& b)
{
    b.text(QStringLiteral("DNS Records"), {80, 120, 400, 40}, 30, Qt::black, true);
    b.text(QStringLiteral("mysite.example"), {80, 162, 400, 22}, 16, gray(0.5));
    // These left edges serve the headings and the record rows, and equal those of the form's
    // fields, which are written out again below. Moving a column means changing both.
    const double columns[] = {100, 330, 640, 1030};
    const QStringList heads{QStringLiteral("Type"), QStringLiteral("Host"), QStringLiteral("Answer / Value"),
                            QStringLiteral("TTL")};
    for (int i = 0; i < heads.size(); ++i)
        b.text(heads[i], {columns[i], 210, 220, 20}, 13, gray(0.5), true);
    b.control(QStringLiteral("popupbutton"), QStringLiteral("A - Address record"), {100, 236, 210, 32}, true);
    b.control(QStringLiteral("textfield"), QStringLiteral("Host"), {330, 236, 200, 32}, true);
    // Starts 6 points past the right end of the Host field, 330 + 200 = 530, so it reads as the
    // fixed ending of what is typed there.
    b.text(QStringLiteral(".mysite.example"), {536, 242, 100, 20}, 14, gray(0.5));
    b.control(QStringLiteral("textfield"), QStringLiteral("Answer / Value"), {640, 236, 370, 32}, true);
    b.control(QStringLiteral("textfield"), QStringLiteral("TTL 600"), {1030, 236, 90, 32}, true);
    b.control(QStringLiteral("button"), QStringLiteral("Add"), {1140, 236, 80, 32}, true);
    b.text(QStringLiteral("Current records"), {100, 320, 400, 24}, 18, Qt::black, true);
    const QStringList rows[] = {
        {QStringLiteral("ALIAS"), QStringLiteral("mysite.example"), QStringLiteral("cname.hostlane-dns.example"),
         QStringLiteral("600")},
        {QStringLiteral("CNAME"), QStringLiteral("shop.mysite.example"), QStringLiteral("cname.hostlane-dns.example"),
         QStringLiteral("600")},
    };
    double y = 356;
    for (const QStringList& row : rows) {
        // A row may have no more cells than `columns` has entries, as the cell's index picks its
        // left edge.
        for (int i = 0; i < row.size(); ++i)
            b.text(row[i], {columns[i], y, 300, 22}, 15);
        y += 30;
    }
}

} // namespace

MockScreen mockScreen(bool secondScreen)
{
    Builder b;
    b.control(QStringLiteral("radiobutton"), QStringLiteral("demo.mysite.example \u2013 Domains \u2013 Hostlane"),
              {90, 52, 420, 30});
    b.control(QStringLiteral("radiobutton"), QStringLiteral("mysite.example DNS \u2013 Namebarn"), {514, 52, 420, 30});
    b.control(QStringLiteral("textfield"),
              secondScreen ? QStringLiteral("namebarn.example/account/domainsSpeedy/dns/mysite.example")
                           : QStringLiteral("hostlane.example/myteam/website/settings/domains"),
              {300, 12, 840, 30});
    if (secondScreen)
        second(b);
    else
        first(b);
    MockScreen out;
    out.png = picture(b, secondScreen);
    QStringList words;
    for (const GuideControl& c : b.found)
        words << c.label;
    for (const Drawn& t : b.texts)
        words << t.text;
    out.text = words.join(u' ');
    out.found = b.found;
    return out;
}

} // namespace Guide
