#pragma once
// Strict reading of JSON records, and the two written forms our files use.
//
// A record decodes only when every member it knows has the right type: a missing required
// key, a null required key or a wrong type fails the whole record, so a damaged file is
// reported instead of being read as defaults and later written back over.
//
// Numbers: Qt keeps a number written without fraction or exponent that fits in qint64 as an
// exact integer; every other number (3.0, 1e3, anything beyond qint64) is a double, and a
// double is exact for integers only up to 2^53. So an integer beyond 2^53 survives a
// QJsonDocument round trip only when written as plain digits.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace foundation {

// The value as an integer when it is a number with a whole value inside qint64's range
// (3 and 3.0 pass; 3.5, "3", true and 2^63 do not).
std::optional<qint64> integerValue(const QJsonValue& value);
// The value as a list of strings when it is an array holding only strings.
std::optional<QStringList> stringListValue(const QJsonValue& value);

// Reads the members of one record. Each read returns the member, or on failure a default
// and remembers why; after the reads, ok() says whether the record stands. Optional reads
// treat a missing key and null alike as absent; a present value of the wrong type still fails.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject& object) : object_(object) {}

    QString string(const QString& key);
    bool boolean(const QString& key);
    qint64 integer(const QString& key);
    double number(const QString& key);
    QStringList stringList(const QString& key);
    QJsonObject object(const QString& key);
    QJsonArray array(const QString& key);

    std::optional<QString> optionalString(const QString& key);
    std::optional<bool> optionalBoolean(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    std::optional<double> optionalNumber(const QString& key);
    std::optional<QStringList> optionalStringList(const QString& key);
    std::optional<QJsonObject> optionalObject(const QString& key);
    std::optional<QJsonArray> optionalArray(const QString& key);

    // True when the key is present with a value other than null.
    bool has(const QString& key) const;
    // Fails the record for a reason of the caller's own (a bad enum value, a broken rule).
    void fail(const QString& key, const QString& problem);

    bool ok() const { return error_.isEmpty(); }
    // The first failure, naming its key, e.g. "\"count\" is not an integer"; empty when ok.
    const QString& error() const { return error_; }
    const QJsonObject& json() const { return object_; }

private:
    template <typename T, typename Convert>
    std::optional<T> read(const QString& key, bool required, const char* expected, Convert convert);

    QJsonObject object_;
    QString error_;
};

// The top-level object of a JSON text; none (with the reason in `error`) for text that is not
// JSON or whose top level is not an object.
std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error = nullptr);

// The pretty form of our record files: two-space indent, "key" : value, keys sorted by code
// point, one array element per line, [] and {} for empty containers, "/" escaped as "\/",
// whole numbers without a fraction and others in their shortest round-trip digits.
// No line break at the end.
QByteArray toSortedPrettyJson(const QJsonObject& object);
// The same value on one line without any blanks (keys sorted, "/" escaped as "\/").
QByteArray compactJson(const QJsonValue& value);

} // namespace foundation
