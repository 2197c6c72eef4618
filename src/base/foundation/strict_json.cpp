/*
 * Reads JSON fields with strict type checks and writes JSON with its keys in a fixed order. On the
 * reading side, parseObject turns bytes into an object, and the typed getters of JsonReader share
 * one lookup that records the first problem in error_. A required getter still returns a plain
 * default when it fails, so a caller has to look at the error before relying on the values. On the
 * writing side, writeValue picks a writer by type and recurses through objects and arrays, with
 * everything appended to one byte array.
 */
#include "base/foundation/strict_json.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace foundation {

// ---------------------------------------------------------------------------------------------
// Values

std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt holds plain integer literals exactly; going through the double would round them.
    const QCborValue exact = QCborValue::fromJsonValue(value);
    // For example 9007199254740993 (2^53 + 1) comes back unchanged here; as a double it would be
    // 9007199254740992.
    if (exact.isInteger())
        return exact.toInteger();
    const double d = value.toDouble();
    // [-2^63, 2^63): both ends are exact doubles, so the comparison is exact too.
    constexpr double limit = 9223372036854775808.0;
    // The range is checked before the cast, because converting a double outside qint64 is
    // undefined. 1e3 gives 1000, while 1.5, NaN and 2^63 give none.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit)
        return std::nullopt;
    return qint64(d);
}

std::optional<QStringList> stringListValue(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        // One item of another type refuses the whole list, so a caller never gets part of it. An
        // empty array gives an empty list, not none.
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Reader

template <typename T, typename Convert>
std::optional<T> JsonReader::read(const QString& key, bool required, const char* expected, Convert convert)
{
    const auto it = object_.constFind(key);
    // A null counts as absent. An optional key may be either without an error; a required one
    // fails, with a text that tells the two apart.
    if (it == object_.constEnd() || it->isNull() || it->isUndefined()) {
        if (required)
            fail(key, it == object_.constEnd() ? QStringLiteral("is missing") : QStringLiteral("is null"));
        return std::nullopt;
    }
    std::optional<T> result = convert(*it);
    // A wrong type is an error for optional keys too: {"n": "5"} read with optionalInteger returns
    // none and records that "n" is not an integer. None alone therefore does not mean the key was
    // absent.
    if (!result)
        fail(key, QStringLiteral("is not ") + QLatin1String(expected));
    return result;
}

namespace {

// These converters test the type first, because the QJsonValue getters answer another type with a
// default, which would hide the mismatch.
std::optional<QString> asString(const QJsonValue& v)
{
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}
std::optional<bool> asBool(const QJsonValue& v) { return v.isBool() ? std::optional(v.toBool()) : std::nullopt; }
std::optional<double> asNumber(const QJsonValue& v)
{
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}
std::optional<QJsonObject> asObject(const QJsonValue& v)
{
    return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
}
std::optional<QJsonArray> asArray(const QJsonValue& v)
{
    return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
}

} // namespace

// The required getters return an empty or zero value on failure, so a caller can read all its
// fields in a row and check the error once. The value alone cannot tell a failure from a stored
// empty text.
QString JsonReader::string(const QString& key)
{
    return read<QString>(key, true, "a string", asString).value_or(QString());
}
bool JsonReader::boolean(const QString& key) { return read<bool>(key, true, "a boolean", asBool).value_or(false); }
qint64 JsonReader::integer(const QString& key)
{
    return read<qint64>(key, true, "an integer", integerValue).value_or(0);
}
// Integer literals pass as well, and those beyond 2^53 may be rounded.
double JsonReader::number(const QString& key) { return read<double>(key, true, "a number", asNumber).value_or(0.0); }
QStringList JsonReader::stringList(const QString& key)
{
    return read<QStringList>(key, true, "a list of strings", stringListValue).value_or(QStringList());
}
QJsonObject JsonReader::object(const QString& key)
{
    return read<QJsonObject>(key, true, "an object", asObject).value_or(QJsonObject());
}
QJsonArray JsonReader::array(const QString& key)
{
    return read<QJsonArray>(key, true, "an array", asArray).value_or(QJsonArray());
}

std::optional<QString> JsonReader::optionalString(const QString& key)
{
    return read<QString>(key, false, "a string", asString);
}
std::optional<bool> JsonReader::optionalBoolean(const QString& key)
{
    return read<bool>(key, false, "a boolean", asBool);
}
std::optional<qint64> JsonReader::optionalInteger(const QString& key)
{
    return read<qint64>(key, false, "an integer", integerValue);
}
std::optional<double> JsonReader::optionalNumber(const QString& key)
{
    return read<double>(key, false, "a number", asNumber);
}
std::optional<QStringList> JsonReader::optionalStringList(const QString& key)
{
    return read<QStringList>(key, false, "a list of strings", stringListValue);
}
std::optional<QJsonObject> JsonReader::optionalObject(const QString& key)
{
    return read<QJsonObject>(key, false, "an object", asObject);
}
std::optional<QJsonArray> JsonReader::optionalArray(const QString& key)
{
    return read<QJsonArray>(key, false, "an array", asArray);
}

// Uses the same notion of absent as the getters, but looks at no type and records no error, so a
// key it reports can still fail to read.
bool JsonReader::has(const QString& key) const
{
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull() && !it->isUndefined();
}

void JsonReader::fail(const QString& key, const QString& problem)
{
    // The first problem is kept and later ones are dropped. The text reads like: "name" is
    // missing.
    if (error_.isEmpty())
        error_ = QLatin1Char('"') + key + QStringLiteral("\" ") + problem;
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString() + QStringLiteral(" at offset ") + QString::number(parseError.offset);
        return std::nullopt;
    }
    // A top-level array is valid JSON but is refused here, since the readers work on named keys.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("top level is not an object");
        return std::nullopt;
    }
    // Cleared on success, so a string reused across calls does not keep an older message.
    if (error)
        error->clear();
    return document.object();
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Code point order. UTF-16 order differs from it only where a surrogate meets U+E000..U+FFFF;
// shifting those ranges past each other fixes that without decoding.
bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates move up to F800..FFFF and E000..FFFF moves down to D800..F7FF. U+1F600 starts
        // with D83D, which becomes F83D, and U+FF5E becomes F75E, so U+FF5E sorts first, as its
        // lower code point requires.
        if (x >= 0xD800 && y >= 0xD800) {
            x += x >= 0xE000 ? -0x800 : 0x2000;
            y += y >= 0xE000 ? -0x800 : 0x2000;
        }
        return x < y;
    }
    // With no difference in the shared part the shorter key goes first: "ab" before "abc".
    return a.size() < b.size();
}

QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end(), codePointLess);
    return keys;
}

// UTF-8 of one code point.
void appendUtf8(QByteArray& out, char32_t c)
{
    // The branches hold 7, 11, 16 and 21 bits. U+00E9 takes the second: E9 >> 6 is 3, giving C3,
    // and the low six bits are 29, giving A9. The caller must keep lone surrogates away, as the
    // third branch would encode them into invalid UTF-8.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendEscape(QByteArray& out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xF];
}

// A lone surrogate (which the reader keeps from a "\ud800" escape) has no UTF-8 form: it goes
// out as the escape it came in as, so a read and a write give back the same text.
void writeString(QByteArray& out, const QString& text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A pair is one character and has to be encoded as one: D83D DE00 becomes U+1F600, four
        // bytes. The extra step over the low half keeps it from being written again as a lone
        // surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
            continue;
        }
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        // JSON allows a slash with or without the escape; dropping it would change the bytes
        // written for the same text.
        case u'/':
            out += "\\/";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            // Pairs were handled above, so a surrogate here is unpaired. Control characters
            // without a short escape also need this form, as JSON forbids them raw inside a
            // string.
            if (c < 0x20 || QChar::isSurrogate(c))
                appendEscape(out, c);
            else
                appendUtf8(out, c);
        }
    }
    out += '"';
}

void writeNumber(QByteArray& out, const QJsonValue& value)
{
    const QCborValue exact = QCborValue::fromJsonValue(value);
    // Integers go out from their exact value, before anything passes through a double and loses
    // digits.
    if (exact.isInteger()) {
        out += QByteArray::number(exact.toInteger());
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        // JSON has no spelling for these.
        out += "null";
        return;
    }
    char buffer[400];
    constexpr double limit = 9223372036854775808.0;
    // Whole numbers below 2^63 are written as plain digits, where the shortest form could be
    // 1e+18. Others take the shortest text that reads back as the same double, such as 0.1 or
    // 1e+20. Both fit the buffer easily, so the result's error code is not looked at.
    const bool whole = d == std::trunc(d) && std::fabs(d) < limit;
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, result.ptr - buffer);
}

// Declared ahead because values, objects and arrays call one another.
void writeValue(QByteArray& out, const QJsonValue& value, int indent, bool pretty);

void newline(QByteArray& out, int indent)
{
    out += '\n';
    out.append(indent, ' ');
}

void writeObject(QByteArray& out, const QJsonObject& object, int indent, bool pretty)
{
    // An empty object stays on one line in the pretty form too.
    if (object.isEmpty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const QString& key : sortedKeys(object)) {
        // The comma goes before each member but the first, so none trails the last.
        if (!first)
            out += ',';
        first = false;
        // The indent passed in is that of the closing brace; members sit two spaces deeper.
        // {"a":1} becomes a brace, a line with two spaces and "a" : 1, then a brace at the outer
        // indent.
        if (pretty)
            newline(out, indent + 2);
        writeString(out, key);
        out += pretty ? " : " : ":";
        writeValue(out, object.value(key), indent + 2, pretty);
    }
    if (pretty)
        newline(out, indent);
    out += '}';
}

void writeArray(QByteArray& out, const QJsonArray& array, int indent, bool pretty)
{
    if (array.isEmpty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    // Items keep their order, unlike object keys, because position carries meaning in an array.
    for (const QJsonValue& item : array) {
        if (!first)
            out += ',';
        first = false;
        if (pretty)
            newline(out, indent + 2);
        writeValue(out, item, indent + 2, pretty);
    }
    if (pretty)
        newline(out, indent);
    out += ']';
}

void writeValue(QByteArray& out, const QJsonValue& value, int indent, bool pretty)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON spelling and is written as null.
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array:
        writeArray(out, value.toArray(), indent, pretty);
        break;
    case QJsonValue::Object:
        writeObject(out, value.toObject(), indent, pretty);
        break;
    }
}

} // namespace

QByteArray toSortedPrettyJson(const QJsonObject& object)
{
    // The text ends at the closing brace, with no newline after it.
    QByteArray out;
    writeObject(out, object, 0, true);
    return out;
}

// Takes any value, not just an object. Keys are sorted here as well, so the order in which members
// were added does not change the bytes.
QByteArray compactJson(const QJsonValue& value)
{
    QByteArray out;
    writeValue(out, value, 0, false);
    return out;
}

} // namespace foundation
