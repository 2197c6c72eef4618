/*
 * Keeps a domain's settings in memory and in a JSON file, where each value sits under a tag naming
 * its type. set() normalizes a value, then commit() takes in outside changes, updates values_ and
 * rewrites the whole file. synchronize(), called directly or by the watcher, compares file stamps
 * and re-reads when they differ. ioLock_ guards the file work and lock_ guards values_; where both
 * are held, ioLock_ is taken first. Signals go out after both are released. A file that does not
 * fully decode is set aside before it is written over.
 */
#include "platform/defaults.h"

#include "platform/defaults_file.h"
#include "platform/replace_file.h"
#include "platform/stored_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace platform {

namespace {

const QString tagBool = QStringLiteral("bool");
const QString tagInt = QStringLiteral("int");
const QString tagDouble = QStringLiteral("double");
const QString tagString = QStringLiteral("string");
const QString tagData = QStringLiteral("data");
const QString tagDate = QStringLiteral("date");
const QString tagArray = QStringLiteral("array");
const QString tagDict = QStringLiteral("dict");

// Fixes the stored integer type as LongLong, the one integer case that encodeStored and boolValue
// switch on.
QVariant int64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// Encodes a value already in its stored form.
QJsonValue encodeStored(const QVariant& v)
{
    auto tagged = [](const QString& tag, const QJsonValue& value) { return QJsonObject{{tag, value}}; };
    switch (v.typeId()) {
    case QMetaType::Bool:
        return tagged(tagBool, v.toBool());
    case QMetaType::LongLong:
        // Text, because a JSON number loses integers past 2^53.
        return tagged(tagInt, QString::number(v.toLongLong()));
    case QMetaType::Double:
        return tagged(tagDouble, v.toDouble());
    case QMetaType::QString:
        return tagged(tagString, v.toString());
    case QMetaType::QByteArray:
        return tagged(tagData, QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        // Seconds since 1970 with the milliseconds as a fraction: 1500 ms is stored as 1.5.
        return tagged(tagDate, double(v.toDateTime().toMSecsSinceEpoch()) / 1000.0);
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(encodeStored(e));
        return tagged(tagArray, a);
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            o.insert(it.key(), encodeStored(it.value()));
        return tagged(tagDict, o);
    }
    default:
        // Values that come from normalize() or decode() have one of the types above and do not get
        // here.
        return QJsonValue(QJsonValue::Undefined);
    }
}

} // namespace

Defaults::Defaults(QString domain, QString filePath, QObject* parent)
    : QObject(parent), domain_(std::move(domain)), file_(std::move(filePath))
{
    {
        QMutexLocker io(&ioLock_);
        // The list of differing keys is dropped, since nobody can be connected to changed() during
        // construction.
        adoptLocked(readFile(), {});
    }
    // The watcher delivers on the thread that owns it, so only a GUI-thread store gets one;
    // a store made on a worker has no event loop to run it and relies on synchronize().
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread()) {
        watcher_ = new QFileSystemWatcher(this);
        auto outside = [this] {
            // Our own writes trigger the watcher too; synchronize() then finds the stamp it
            // already knows and returns without reading.
            synchronize();
            watch();
        };
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, outside);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, outside);
        watch();
    }
}

Defaults::~Defaults() = default;

std::optional<QVariant> Defaults::object(const QString& key) const
{
    QReadLocker r(&lock_);
    auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    // A copy leaves the lock, so the caller's value stays valid while another thread changes the
    // map.
    return *it;
}

bool Defaults::boolValue(const QString& key) const
{
    const auto v = object(key);
    if (!v)
        return false;
    switch (v->typeId()) {
    case QMetaType::Bool:
        return v->toBool();
    case QMetaType::LongLong:
        return v->toLongLong() != 0;
    case QMetaType::Double:
        return v->toDouble() != 0.0;
    case QMetaType::QString: {
        // Text counts as true when it is "yes" or "true" in any case, or a whole number other than
        // zero: " YES " and "2" are true, "0", "on" and "1.5" are false.
        const QString t = v->toString().trimmed();
        if (t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        return ok && n != 0;
    }
    default:
        return false;
    }
}

QString Defaults::stringValue(const QString& key, const QString& fallback) const
{
    const auto v = object(key);
    if (!v || v->typeId() != QMetaType::QString)
        return fallback;
    return v->toString();
}

QStringList Defaults::keys() const
{
    QReadLocker r(&lock_);
    return values_.keys();
}

QVariantMap Defaults::dictionary() const
{
    QReadLocker r(&lock_);
    return values_;
}

void Defaults::set(const QString& key, const QVariant& value)
{
    // A value with no stored form, such as NaN or a list holding one, is ignored: nothing changes,
    // nothing is written and no signal goes out.
    auto stored = normalize(value);
    if (!stored)
        return;
    commit(key, stored);
}

void Defaults::remove(const QString& key) { commit(key, std::nullopt); }

void Defaults::synchronize()
{
    QStringList differing;
    {
        QMutexLocker io(&ioLock_);
        if (stampOf(file_) == loaded_)
            return;
        differing = adoptLocked(readFile(), {});
    }
    // Emitted after ioLock_ is released, because a directly connected slot may call set() or
    // synchronize(), which take it themselves.
    for (const QString& k : differing)
        emit changed(k);
}

void Defaults::commit(const QString& key, const std::optional<QVariant>& value)
{
    QStringList outside;
    {
        QMutexLocker io(&ioLock_);
        // Another process may have written since our last read, and writing the whole map would
        // undo its work. If it changed b while we set a, its file is adopted first, b lands in
        // outside, and the file we write holds both. The key being set is left out of the list
        // because it gets its own signal below.
        if (stampOf(file_) != loaded_)
            outside = adoptLocked(readFile(), key);
        QVariantMap snapshot;
        bool write = true;
        {
            QWriteLocker w(&lock_);
            if (value)
                values_.insert(key, *value);
            else
                write = values_.remove(key) > 0;
            // The copy lets lock_ go before the disk work, so readers do not wait for it; ioLock_,
            // still held, keeps writes in the order of the changes.
            snapshot = values_;
        }
        if (write)
            writeLocked(snapshot);
    }
    watch();
    for (const QString& k : outside)
        emit changed(k);
    emit changed(key);
}

QStringList Defaults::adoptLocked(const Read& read, const QString& except)
{
    // The caller holds ioLock_ but not lock_, which is taken below. The stamp is recorded even for
    // an unreadable file, so the same bad file is not read again until it changes.
    loaded_ = read.stamp;
    badOnDisk_ = read.state == ReadState::partial || read.state == ReadState::unreadable;
    // A file we cannot read at all tells us nothing about the keys: keep what we have.
    if (read.state == ReadState::unreadable)
        return {};
    QStringList differing;
    QWriteLocker w(&lock_);
    // The first pass finds keys that vanished or changed, the second those that are new, so no key
    // is listed twice. With a=1, b=2 in memory and b=3, c=4 on disk, the result is a, b, c.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        auto other = read.values.constFind(it.key());
        if (it.key() != except && (other == read.values.cend() || *other != it.value()))
            differing << it.key();
    }
    for (auto it = read.values.cbegin(); it != read.values.cend(); ++it)
        if (it.key() != except && !values_.contains(it.key()))
            differing << it.key();
    values_ = read.values;
    return differing;
}

namespace {
template <typename S> auto stampFields(const S& st)
{
    // Device and inode show a file swapped for another, even one of equal size; size and
    // modification time show an edit in place. The time is in nanoseconds: 2 s and 5 ns make
    // 2000000005.
    return std::array<qint64, 4>{qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                                 qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
} // namespace

Defaults::Stamp Defaults::stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const auto f = stampFields(st);
    return {f[0], f[1], f[2], f[3]};
}

Defaults::Stamp Defaults::stampOfOpen(int fd)
{
    struct stat st {};
    // Takes the identity from the open handle, which still means the same file after its path has
    // been replaced.
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    const auto f = stampFields(st);
    return {f[0], f[1], f[2], f[3]};
}

Defaults::Read Defaults::readFile()
{
    Read r;
    struct stat st {};
    if (::stat(QFile::encodeName(file_).constData(), &st) != 0) {
        // A missing file gives back the untouched Read. Other errors are marked unreadable, which
        // makes adoptLocked() keep the keys in memory.
        if (errno == ENOENT)
            return r;
        r.state = ReadState::unreadable; // no access: not ours to write over blindly
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe would hang every start and a device never ends: out of the way, and the
        // domain starts empty.
        const std::optional<QString> aside = setAsideLocked();
        stored::say(file_, QStringLiteral("defaults"),
                    QStringLiteral("defaults: %1 is %2; %3")
                        .arg(file_, stored::kindOf(st.st_mode),
                             aside ? QStringLiteral("set aside as %1, starting on defaults").arg(*aside)
                                   : QStringLiteral("it cannot be moved aside, starting on defaults")));
        // Marked unreadable, the thing still in the way sets badOnDisk_, so writeLocked() tries
        // again to move it before writing.
        if (!aside)
            r.state = ReadState::unreadable;
        return r;
    }
    const stored::File f(file_);
    if (!f.ok()) {
        r.state = ReadState::unreadable;
        // With no open handle the path's own stamp has to do; once the file changes, the stamps
        // differ and it is tried again.
        r.stamp = stampOf(file_);
        return r;
    }
    // The stamp of the very file we read, so a replacement racing this read is seen next time.
    r.stamp = stampOfOpen(f.handle());
    const std::optional<QByteArray> bytes = f.all(fileLimit);
    if (!bytes) {
        r.state = ReadState::unreadable;
        return r;
    }
    bool partial = false;
    // Three outcomes: text that is no JSON object counts as unreadable and memory stays as it is;
    // some bad entries make it partial, and the good ones are used; otherwise it is ok. In the
    // first two, the next write sets the original aside, so what we could not decode is kept.
    auto values = DefaultsFile::decode(*bytes, &partial);
    if (!values) {
        r.state = ReadState::unreadable;
        return r;
    }
    r.state = partial ? ReadState::partial : ReadState::ok;
    r.values = std::move(*values);
    return r;
}

std::optional<QVariantMap> DefaultsFile::decode(const QByteArray& bytes, bool* partial)
{
    *partial = false;
    // An empty or blank file is a valid store without keys, not a parse error.
    if (bytes.trimmed().isEmpty())
        return QVariantMap();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QVariantMap values;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // A bad entry costs its own key only: {"a":{"int":"5"},"b":7} gives a=5 and sets partial,
        // because b has no tag.
        if (auto v = Defaults::decode(it.value()))
            values.insert(it.key(), *v);
        else
            *partial = true;
    }
    return values;
}

QByteArray DefaultsFile::encode(const QVariantMap& values)
{
    QJsonObject o;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        o.insert(it.key(), encodeStored(it.value()));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<QString> Defaults::setAsideLocked()
{
    const QString base
        = file_ + QStringLiteral(".bad-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The time in the name counts whole seconds, so a second file within the same one gets "-2",
    // the next "-3"; an earlier copy is not overwritten.
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // rename() moves whatever is there, a pipe or a link as well; a regular file that cannot
    // be moved is copied.
    if (::rename(QFile::encodeName(file_).constData(), QFile::encodeName(target).constData()) == 0
        || (QFileInfo(file_).isFile() && QFile::copy(file_, target)))
        return target;
    qWarning("platform: defaults %s: cannot keep the undecodable file aside, not writing", qPrintable(file_));
    return std::nullopt;
}

bool Defaults::writeLocked(const QVariantMap& snapshot)
{
    // When the bad file cannot be kept, the write is given up rather than destroy it; the change
    // then lives in memory only. badOnDisk_ stays set, so the next write tries again.
    if (badOnDisk_ && QFileInfo::exists(file_) && !setAsideLocked().has_value())
        return false;
    badOnDisk_ = false;
    // The settings are the user's own, as the data home is: a new folder is 0700 and a new
    // file 0600; an existing one keeps its mode. A link in the file's place is replaced, not
    // written through.
    makePrivateFolders(QFileInfo(file_).absolutePath());
    struct stat st {};
    const bool ok = replaceFile(file_, DefaultsFile::encode(snapshot), regularFileMode(file_).value_or(0600), &st);
    if (!ok) {
        qWarning("platform: defaults %s: cannot write the file", qPrintable(file_));
        return false;
    }
    // Recording the stamp of what we just wrote lets the next commit() or synchronize() tell our
    // own write from someone else's.
    const auto f = stampFields(st);
    const Stamp written{f[0], f[1], f[2], f[3]};
    // Should the temporary file's identity not survive the rename, the next write re-reads
    // once, which is harmless.
    loaded_ = written;
    return true;
}

void Defaults::watch()
{
    if (!watcher_)
        return;
    const QFileInfo fi(file_);
    const QString dir = fi.absolutePath();
    // The folder is watched as well as the file, because a file that does not exist yet cannot be;
    // its creation shows up as a change of the folder.
    if (!watcher_->directories().contains(dir) && QFileInfo(dir).isDir())
        watcher_->addPath(dir);
    // Every atomic replace is a new file, which the watcher forgets; add it back.
    if (!watcher_->files().contains(file_) && fi.exists())
        watcher_->addPath(file_);
}

std::optional<QVariant> Defaults::normalize(const QVariant& v)
{
    // Brings a value to the exact type decode() would give for it, so that comparing memory with a
    // fresh read in adoptLocked() finds real differences only. An int 5 becomes a qint64 5, and a
    // string list becomes a variant list. Types without a tag give none.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return int64(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // 9223372036854775807 is the last value that fits; one more would turn negative in the
        // conversion.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return int64(qint64(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        // JSON has no way to write NaN or infinity.
        if (!std::isfinite(d))
            return std::nullopt;
        return QVariant(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v;
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return std::nullopt;
        // Milliseconds in local time, exactly what a later read of the file gives back.
        return QVariant(QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch()));
    }
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString& s : v.toStringList())
            out << QVariant(s);
        return QVariant(out);
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& e : v.toList()) {
            auto n = normalize(e);
            // One element that cannot be stored refuses the whole list; skipping it would shift
            // those after it.
            if (!n)
                return std::nullopt;
            out << *n;
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap out;
        // Shared by maps and hashes, both of which end up as a sorted map; one bad value refuses
        // the whole dictionary.
        auto put = [&out](const QString& k, const QVariant& e) {
            auto n = normalize(e);
            if (!n)
                return false;
            out.insert(k, *n);
            return true;
        };
        if (v.typeId() == QMetaType::QVariantMap) {
            const QVariantMap m = v.toMap();
            for (auto it = m.cbegin(); it != m.cend(); ++it)
                if (!put(it.key(), it.value()))
                    return std::nullopt;
        } else {
            const QVariantHash h = v.toHash();
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                if (!put(it.key(), it.value()))
                    return std::nullopt;
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

QJsonValue Defaults::encode(const QVariant& value)
{
    auto stored = normalize(value);
    if (!stored)
        return QJsonValue(QJsonValue::Undefined);
    return encodeStored(*stored);
}

std::optional<QVariant> Defaults::decode(const QJsonValue& tagged)
{
    if (!tagged.isObject())
        return std::nullopt;
    const QJsonObject o = tagged.toObject();
    // A stored value is an object with exactly one member, the tag: {"int":"5"} is 5, while an
    // object with two tags is refused.
    if (o.size() != 1)
        return std::nullopt;
    const QString tag = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (tag == tagBool) {
        if (!v.isBool())
            return std::nullopt;
        return QVariant(v.toBool());
    }
    if (tag == tagInt) {
        if (v.isString()) {
            bool ok = false;
            const qint64 n = v.toString().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            return int64(n);
        }
        // A hand-edited file may hold a plain number; take it when it is a whole one.
        if (v.isDouble()) {
            const double d = v.toDouble();
            // 3.0 is taken as 3 and 3.5 is refused. Past 2^53 a double no longer holds every whole
            // number, so the one read may not be the one typed.
            if (std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
                return std::nullopt;
            return int64(v.toInteger());
        }
        return std::nullopt;
    }
    if (tag == tagDouble) {
        if (!v.isDouble())
            return std::nullopt;
        return QVariant(v.toDouble());
    }
    if (tag == tagString) {
        if (!v.isString())
            return std::nullopt;
        return QVariant(v.toString());
    }
    if (tag == tagData) {
        if (!v.isString())
            return std::nullopt;
        // Strict decoding refuses text with a stray character instead of returning bytes that
        // differ from those stored.
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return std::nullopt;
        return QVariant(*r);
    }
    if (tag == tagDate) {
        // A date beyond 100 million days of 1970 is no date; the milliseconds would overflow.
        constexpr double limitSeconds = 100'000'000.0 * 86'400.0;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::fabs(v.toDouble()) > limitSeconds)
            return std::nullopt;
        // Rounding matters, since a product like 1.001 * 1000 can land just below 1001 and cutting
        // it off would lose a millisecond.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(qRound64(v.toDouble() * 1000.0));
        if (!t.isValid())
            return std::nullopt;
        return QVariant(t);
    }
    if (tag == tagArray) {
        if (!v.isArray())
            return std::nullopt;
        QVariantList out;
        for (const QJsonValue& e : v.toArray()) {
            auto d = decode(e);
            // Elements carry their own tags and are decoded recursively. A bad one at any depth
            // refuses the whole top-level value, which DefaultsFile::decode() then reports as
            // partial.
            if (!d)
                return std::nullopt;
            out << *d;
        }
        return QVariant(out);
    }
    if (tag == tagDict) {
        if (!v.isObject())
            return std::nullopt;
        QVariantMap out;
        const QJsonObject m = v.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            auto d = decode(it.value());
            if (!d)
                return std::nullopt;
            out.insert(it.key(), *d);
        }
        return QVariant(out);
    }
    // An unknown tag is refused like a malformed value, so a file holding one is kept aside before
    // it is rewritten.
    return std::nullopt;
}

QString Defaults::fileFor(const QString& configRoot, const QString& domain)
{
    // A domain name is a file name, never a path.
    QString name = domain;
    // Without slashes the name cannot lead into another folder, and the underscore in front keeps
    // it from being hidden or empty: "a/b" becomes a_b.json and ".x" becomes _.x.json.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return QDir(configRoot).filePath(QStringLiteral("zephle/defaults/") + name + QStringLiteral(".json"));
}

} // namespace platform
