/*
 * Loads the application's shared EnhanceModel with sample cards, notes and an answer, then draws
 * the window and the pill from it without showing them on screen. For each picture render() sets
 * the model's state, a lambda builds a fresh view and waits for it to settle, and another writes
 * the PNG files. The order counts, since the model's state carries over: hover and expansion are
 * cleared after their pictures, and the real rewrite comes last because it changes the answer. The
 * model's content and a dark palette stay in place after the return.
 */
#include "gui/enhance/checks/enhance_render.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_request.h"
#include "base/look/palette.h"
#include "base/paste/paster.h"
#include "gui/enhance/enhance_pill.h"
#include "gui/enhance/enhance_view.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// An empty array means the image could not be encoded, and render() skips that card.
QByteArray enhanceRenderPng(const QImage& image)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    if (!image.save(&b, "PNG"))
        return {};
    return png;
}

// Plain card i: a numbered coloured card.
QImage enhancePlainCard(int i)
{
    static const QColor colours[] = {QColor(48, 176, 199), QColor(255, 149, 0), QColor(88, 86, 214),
                                     QColor(255, 45, 85),  QColor(52, 199, 89), QColor(162, 132, 94)};
    QImage img(400, 240, QImage::Format_RGB32);
    img.fill(colours[i % 6]);
    QPainter p(&img);
    QFont f = QApplication::font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QPointF(20, 240 - 110), QStringLiteral("Screen %1").arg(i + 1));
    return img;
}

// Deploy scene i: a deploy page for an even i, a terminal for an odd one.
QImage enhanceDemoCard(int i)
{
    QImage img(480, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The position is the top left corner here, not the baseline. The box is 1.6 times the pixel
    // size high, so 15 px text gets 24.
    auto text = [&p](const QString& s, QPointF at, int px, QFont::Weight w, QColor c, bool mono = false) {
        QFont f = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
        f.setPixelSize(px);
        f.setWeight(w);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(at, QSizeF(460, px * 1.6)), Qt::AlignLeft | Qt::AlignTop, s);
    };
    if (i % 2 == 0) {
        img.fill(Qt::white);
        p.fillRect(QRectF(0, 0, 480, 44), QColor::fromRgbF(0.96, 0.96, 0.96));
        text(QStringLiteral("acme  /  my-site"), {18, 13}, 15, QFont::DemiBold, Qt::black);
        text(QStringLiteral("Production"), {18, 70}, 22, QFont::Bold, Qt::black);
        text(QStringLiteral("main  \u00B7  pushed 2 min ago  \u00B7  a1b2c3d"), {18, 110}, 13, QFont::Normal, Qt::gray);
        // text() leaves its own pen set, which would outline the button.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.85, 0.85, 0.85));
        p.drawRoundedRect(QRectF(18, 150, 120, 36), 8, 8);
        text(QStringLiteral("Deploy"), {52, 159}, 15, QFont::DemiBold, QColor::fromRgbF(0.55, 0.55, 0.55));
        text(QStringLiteral("Last deploy failed  \u00B7  yesterday"), {18, 210}, 13, QFont::Normal,
             QColor(255, 59, 48));
    } else {
        img.fill(QColor::fromRgbF(0.1, 0.1, 0.1));
        const QStringList lines{QStringLiteral("$ npm run deploy"),         QStringLiteral("> my-site@1.0.0 deploy"),
                                QStringLiteral("> build && upload"),        QString(),
                                QStringLiteral("Error: build step failed"), QStringLiteral("exit code 1")};
        // Rows start at 22 and lie 24 apart, so the error, the fifth, sits at 118; the empty
        // string keeps a blank row above it.
        for (int k = 0; k < lines.size(); ++k)
            text(lines[k], {18, 22.0 + 24 * k}, 14, QFont::Normal,
                 lines[k].startsWith(QStringLiteral("Error")) ? QColor(255, 59, 48) : QColor::fromRgbF(0.9, 0.9, 0.9),
                 true);
    }
    return img;
}

// The image holds size times ratio pixels but is painted in points: an 820 by 520 frame at ratio 2
// fills 1640 by 1040 pixels.
QImage enhanceGrab(QWidget& w, qreal ratio)
{
    QImage img(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return img;
}

} // namespace

namespace EnhanceRender {

// Notes repeat after six pictures; where i % 6 is 2 or 5 there is none, so a picture without a
// note gets drawn too.
QString demoNote(int i)
{
    switch (i % 6) {
    case 0:
        return QStringLiteral("the Deploy button is greyed out here, even after I pushed a fresh commit. It was blue "
                              "yesterday and I could click it.");
    case 1:
        return QStringLiteral("this is the error it shows when I try from the command line instead:\nError: build step "
                              "failed\nexit code 1");
    case 3:
        return QStringLiteral("the setting I think is wrong. Node 18 is picked, but the project says 20 in "
                              "package.json, so maybe that's it? Not sure.");
    case 4:
        return QStringLiteral("after a reload");
    default:
        return {};
    }
}

QString cannedResult()
{
    return QStringLiteral("Goal: the Deploy button works again.\n\nContext: since yesterday's push the button in ")
           + Enhance::pictureLabel(1)
           + QStringLiteral(" stays grey.\n\nDone looks like: a fresh commit deploys with one click.");
}

QStringList render(const Options& o, const std::function<void(qint64 ms)>& wait,
                   const std::function<void(const QString&)>& print)
{
    QStringList written;
    // Set before the widgets are made, so the views and the pill start out dark.
    if (o.dark)
        QApplication::setPalette(Palette::qpalette(Palette::Scheme::dark));
    EnhanceModel& m = Enhance::model();
    m.setDraft(o.ask);
    for (int i = 0; i < o.pictures; ++i) {
        const QByteArray png = enhanceRenderPng(o.siteDemo ? enhanceDemoCard(i) : enhancePlainCard(i));
        if (png.isEmpty())
            continue;
        m.attach(png);
        // The shot just attached is the last one; i would be off by one after a skipped card.
        m.setShotNote(m.shots().size() - 1, demoNote(i));
    }
    // A real run must start without a made-up answer, and an answer already in the model is kept.
    if (!o.run && !o.ask.isEmpty() && m.result().isEmpty())
        m.setResult(cannedResult());

    // A file that cannot be written is left out of the returned list without a message.
    auto save = [&](const QString& name, QWidget& w) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QString path
                = o.out + u'-' + name + (ratio == 1.0 ? QString() : QStringLiteral("@2x")) + QStringLiteral(".png");
            if (enhanceGrab(w, ratio).save(path, "PNG"))
                written << path;
        }
    };
    auto draw = [&](const QString& name) {
        QWidget frame;
        // show() still lays out and polishes the widgets, but no window appears.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.setAutoFillBackground(true);
        EnhanceView::Deps d;
        d.model = &m;
        d.target = [] { return Paster::shared().target(); };
        d.keysLabel = [] { return QString::fromUtf8("\xE2\x8C\x83\xE2\x8C\xA5"); };
        auto* view = new EnhanceView(std::move(d), &frame);
        frame.resize(820, 520);
        view->resize(frame.size());
        frame.show();
        wait(400);
        save(name, frame);
    };

    draw(QStringLiteral("before"));
    {
        QWidget backdrop;
        backdrop.setAttribute(Qt::WA_DontShowOnScreen);
        QPalette pal = backdrop.palette();
        pal.setColor(QPalette::Window, QColor::fromRgbF(0.3, 0.32, 0.4));
        backdrop.setPalette(pal);
        backdrop.setAutoFillBackground(true);
        auto* pill = new EnhancePill(m, &backdrop);
        // The pill's constructor makes it a window of its own, which the backdrop's render() would
        // leave out. As a plain widget it is drawn with the backdrop, and its moves send no
        // moved().
        pill->setWindowFlags(Qt::Widget);
        // Without this the pill would inherit the backdrop's window colour and paint its ground in
        // it.
        pill->setPalette(QApplication::palette());
        pill->move(20, 20);
        backdrop.resize(pill->sizeHint() + QSize(40, 40));
        backdrop.show();
        wait(300);
        save(QStringLiteral("pill"), backdrop);
    }
    if (!m.shots().isEmpty()) {
        // The second picture, or the first if there is only one: min(1, 2) - 1 is 0, min(5, 2) - 1
        // is 1.
        m.setHovering(m.shots()[std::min<qsizetype>(m.shots().size(), 2) - 1].id);
        draw(QStringLiteral("hover"));
        m.setHovering(std::nullopt);
        m.setExpanded(m.shots().first().id);
        draw(QStringLiteral("expanded"));
        m.setExpanded(std::nullopt);
    }
    if (o.run) {
        QElapsedTimer t;
        t.start();
        m.enhance();
        // wait() turns the main loop so the answer can come in. After 180 seconds the loop gives
        // up, and whatever the model holds by then is printed and drawn.
        while (m.working() && t.elapsed() < 180'000)
            wait(300);
        QString line = QStringLiteral("enhance answered in %1s").arg(t.elapsed() / 1000);
        if (m.problem())
            line += QStringLiteral(" (problem: ") + *m.problem() + u')';
        if (m.note())
            line += QStringLiteral(" (note: ") + *m.note() + u')';
        print(line + QStringLiteral(":\n") + m.result());
        draw(QStringLiteral("after"));
    }
    return written;
}

} // namespace EnhanceRender
