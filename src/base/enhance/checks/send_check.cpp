/*
 * Prints sample message texts, then takes ten generated pictures through files and a pasteboard
 * and prints what came back. The picture half is a chain: images are encoded in memory, written to
 * a fresh folder, listed as file URLs, and read again from the pasteboard, not from the list that
 * was written. A failure along the way isn't reported where it happens; it shows in the last line
 * as a lower count or a `false`. The pasteboard is cleared and the folder removed only after the
 * files have been decoded.
 */
#include "base/enhance/checks/send_check.h"

#include "base/enhance/enhance_send.h"
#include "platform/pasteboard.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <QUuid>

QString debugQuoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    // Works one character at a time, so each escape is added exactly once; characters other than
    // the three handled here, tabs included, pass through unchanged.
    for (const QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'"' || c == u'\\')
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out + u'"';
}

void sendCheck(platform::Pasteboards& pasteboards, const QString& temp,
               const std::function<void(const QString&)>& print)
{
    const QString mark = QString::fromUtf8("\xF0\x9F\x96\xBC");
    print(QStringLiteral("== words, 1 line between pictures:"));
    // The middle note is empty and the third holds a line break, so the printed text shows how
    // both are treated.
    print(debugQuoted(Enhance::sendText(
        QStringLiteral("Fix the deploy. See ") + mark + QStringLiteral(" 1 to ") + mark + QStringLiteral(" 3."),
        {QStringLiteral("greyed out button"), QString(), QStringLiteral("the error\nexit code 1")}, 1)));
    print(QStringLiteral("== words, 0 lines:"));
    print(debugQuoted(Enhance::sendText(QStringLiteral("Fix it."), {QStringLiteral("a"), QStringLiteral("b")}, 0)));
    print(QStringLiteral("== no pictures:"));
    print(debugQuoted(Enhance::sendText(QStringLiteral("Just words."), {}, 1)));

    QElapsedTimer making;
    making.start();
    QList<QByteArray> pictures;
    for (int i = 0; i < 10; ++i) {
        QImage image(1200, 800, QImage::Format_RGB32);
        // The hue moves by a tenth per picture, from 0 for the first to 0.9 for the tenth, so no
        // two files hold the same image.
        image.fill(QColor::fromHsvF(i / 10.0, 0.6, 0.9, 1.0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG"))
            pictures << png;
    }
    const qint64 madeMs = making.elapsed();

    QElapsedTimer writing;
    writing.start();
    // The random part keeps two runs sharing one `temp` out of each other's folder.
    const QString folder
        = temp + QStringLiteral("/mossby-send-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    QList<platform::PasteboardItem> items;
    for (qsizetype k = 0; k < pictures.size(); ++k) {
        const QString path = folder + QStringLiteral("/picture-%1.png").arg(k + 1);
        QFile f(path);
        // The file is listed only when all its bytes were written and flushed, so a short write
        // costs an item and never offers a cut-off picture.
        if (f.open(QIODevice::WriteOnly) && f.write(pictures[k]) == pictures[k].size() && f.flush())
            items << platform::PasteboardItem{
                {platform::PasteboardType::fileURL, QUrl::fromLocalFile(path).toEncoded()}};
    }
    platform::Pasteboard& pb = pasteboards.named(QStringLiteral("mossby-send-check"));
    pb.clearContents();
    pb.writeItems(items);
    QList<QUrl> read;
    for (const platform::PasteboardItem& item : pb.items())
        for (const auto& [type, bytes] : item)
            if (type == platform::PasteboardType::fileURL) {
                const QUrl url = QUrl::fromEncoded(bytes);
                if (url.isLocalFile())
                    read << url;
            }
    // Covers the folder, the files and the pasteboard's round trip, but not the decoding further
    // down.
    const qint64 writtenMs = writing.elapsed();

    QStringList names;
    for (const QUrl& u : read)
        names << u.fileName();
    QStringList expected;
    for (int k = 1; k <= 10; ++k)
        expected << QStringLiteral("picture-%1.png").arg(k);
    // Compares whole lists, so a missing picture gives `false` just as a swapped pair does.
    const bool inOrder = names == expected;
    // Speaks only for the files that were read back, so it has to be taken together with the
    // count: with no items it stays true.
    bool readable = true;
    for (const QUrl& u : read)
        if (QImage(u.toLocalFile()).isNull()) {
            readable = false;
            break;
        }
    QStringList types;
    const QList<platform::PasteboardItem> all = pb.items();
    // The first item stands for the others, since each was built with the same single type.
    if (!all.isEmpty())
        for (const auto& [type, bytes] : all.first())
            types << u'"' + type + u'"';
    print(QStringLiteral("== 10 pictures (1200x800, made in %1ms): %2 file items, in order: %3, all readable PNGs: "
                         "%4, types: [%5], written and read back in %6ms")
              .arg(madeMs)
              .arg(read.size())
              .arg(inOrder ? QStringLiteral("true") : QStringLiteral("false"))
              .arg(readable ? QStringLiteral("true") : QStringLiteral("false"))
              .arg(types.join(QStringLiteral(", ")))
              .arg(writtenMs));
    pb.clearContents();
    QDir(folder).removeRecursively();
}
