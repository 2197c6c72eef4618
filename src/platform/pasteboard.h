#pragma once
// Pasteboards with the platform's change count: the general one (the system clipboard) and
// named private ones. An item is a list of (type, bytes), types named as the platform names
// them ("public.utf8-plain-text", "public.png").
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

namespace PasteboardType {
inline const QString string = QStringLiteral("public.utf8-plain-text");
inline const QString png = QStringLiteral("public.png");
inline const QString tiff = QStringLiteral("public.tiff");
inline const QString fileURL = QStringLiteral("public.file-url");
// The MIME type a pasteboard type travels as on Linux, and back; empty when it has none.
QString toMime(const QString& type);
QString fromMime(const QString& mime);
} // namespace PasteboardType

using PasteboardItem = QList<std::pair<QString, QByteArray>>;

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual qint64 changeCount() const = 0;
    // Empties the pasteboard and answers the new count.
    virtual qint64 clearContents() = 0;
    virtual bool setString(const QString& text) = 0;
    virtual bool setData(const QByteArray& bytes, const QString& type) = 0;
    virtual bool writeItems(const QList<PasteboardItem>& items) = 0;
    virtual QList<PasteboardItem> items() const = 0;

    QStringList types() const;
    std::optional<QByteArray> data(const QString& type) const;
    std::optional<QString> string() const;
};

// A pasteboard in memory, counting as the platform counts: +1 for a clear, +1 for a write not
// preceded by our own clear (it replaces what was there); writes after our clear add their
// types to the one item, until another application copies. Thread-safe.
class MemoryPasteboard : public Pasteboard {
public:
    qint64 changeCount() const override;
    qint64 clearContents() override;
    bool setString(const QString& text) override;
    bool setData(const QByteArray& bytes, const QString& type) override;
    bool writeItems(const QList<PasteboardItem>& items) override;
    QList<PasteboardItem> items() const override;

    // Another application copied: its items replace ours and the count moves once.
    void replaceFromOutside(const QList<PasteboardItem>& items);

protected:
    // Puts items in place without counting (the general pasteboard reading what another
    // application copied, after the count already moved).
    void setItemsQuietly(const QList<PasteboardItem>& items);
    // Counts a change made elsewhere, whose items are read later.
    void countOutsideChange();

    // After every change; the general pasteboard hands the items to the system clipboard.
    virtual void changed() {}

private:
    mutable QMutex lock_;
    QList<PasteboardItem> items_;
    qint64 count_ = 0;
    bool cleared_ = false;
};

class Pasteboards {
public:
    explicit Pasteboards(std::shared_ptr<Pasteboard> general) : general_(std::move(general)) {}
    virtual ~Pasteboards() = default;
    Pasteboard& general() { return *general_; }
    // A private pasteboard by name, made on first use.
    Pasteboard& named(const QString& name);

private:
    std::shared_ptr<Pasteboard> general_;
    QMutex lock_;
    QList<std::pair<QString, std::shared_ptr<MemoryPasteboard>>> named_;
};

} // namespace platform
