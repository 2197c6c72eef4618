/*
 * Builds the text and the picture sheet for the enhance agent, and takes the prompt out of its
 * answer. Notes and pictures get their numbers from the same label function, counted from 1 in
 * list order, which is how the text refers to places on the sheet. Nothing is kept between calls.
 */
#include "base/enhance/enhance_request.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Enhance {

QString pictureLabel(int n) { return pictureMark + QLatin1Char(' ') + QString::number(n); }

QString message(const QString& ask, const QStringList& notes)
{
    QStringList lines{QStringLiteral("<ask>"), ask, QStringLiteral("</ask>")};
    if (!notes.isEmpty()) {
        // An empty string in the list becomes a blank line once joined, which sets the blocks
        // apart.
        lines << QString() << QStringLiteral("<notes>");
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const QString& note = notes[i];
            // A blank note is said to be none; a real one goes as the user typed it.
            lines << pictureLabel(int(i + 1)) + QStringLiteral(": ")
                         + (note.trimmed().isEmpty() ? QStringLiteral("(no note)") : note);
        }
        const qsizetype n = notes.size();
        lines << QStringLiteral("</notes>") << QString()
              << QString::number(n) + QStringLiteral(" picture") + (n == 1 ? QString() : QStringLiteral("s"))
                     + QStringLiteral(" in the image, labelled ") + pictureLabel(1) + QStringLiteral("\u2026 .");
    }
    lines << QString()
          << QStringLiteral(
                 "Rewrite the ask as their prompt for Claude. Don't answer it. Only <prompt>\u2026</prompt>.");
    return lines.join(QLatin1Char('\n'));
}

std::optional<QByteArray> sheet(const QList<QByteArray>& pictures)
{
    QList<QImage> images;
    for (const QByteArray& bytes : pictures) {
        QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            images.append(std::move(image));
    }
    if (images.isEmpty())
        return std::nullopt;

    int widest = 0;
    for (const QImage& image : images)
        widest = std::max(widest, image.width());
    const double w = std::min(sheetMaxWidth, widest);

    // Pictures are shrunk to the sheet's width, never enlarged.
    QList<double> scales;
    // A first pass adds up the height, since the image must have its full size before anything is
    // painted. Pictures of 3200x1800 and 800x600 give a width of 1600, scales of 0.5 and 1, and a
    // height of 44 + 900 + 44 + 600 = 1588.
    double h = 0;
    for (const QImage& image : images) {
        scales.append(image.width() > 1 ? std::min(w / image.width(), 1.0) : std::min(w, 1.0));
        h += sheetBand + image.height() * scales.last();
    }

    QImage out(int(std::ceil(w)), int(std::ceil(h)), QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setBold(true);
        font.setPixelSize(sheetLabelSize);
        p.setFont(font);
        p.setPen(Qt::black);
        const QFontMetricsF metrics(font);
        double top = 0;
        for (qsizetype i = 0; i < images.size(); ++i) {
            // The label's box starts 6 points into its band.
            p.drawText(QPointF(8, top + 6 + metrics.ascent()), pictureLabel(int(i + 1)));
            const double height = images[i].height() * scales[i];
            p.drawImage(QRectF(0, top + sheetBand, images[i].width() * scales[i], height), images[i]);
            // Must advance by the same band and scaled height that the first pass added up, or the
            // last picture would run off the sheet.
            top += sheetBand + height;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !out.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

QString unwrap(const QString& answer)
{
    static const QString open = QStringLiteral("<prompt>");
    static const QString close = QStringLiteral("</prompt>");
    QString text = answer;
    const qsizetype start = answer.indexOf(open);
    // The closing tag is searched for only after the opening one, so a stray earlier one is
    // ignored. With no closing tag the whole answer stays, the opening tag included.
    if (start >= 0) {
        const qsizetype from = start + open.size();
        const qsizetype end = answer.indexOf(close, from);
        if (end >= 0)
            text = answer.mid(from, end - from);
    }
    text.replace(QStringLiteral(" \u2014 "), QStringLiteral(", "));
    text.replace(QStringLiteral("\u2014"), QStringLiteral(", "));
    return text.trimmed();
}

} // namespace Enhance
