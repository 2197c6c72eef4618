/*
 * Pins how JSON text is parsed, read field by field and written back, largely through tables of
 * cases. Text goes through parseObject into a QJsonObject, which is then read with integerValue or
 * handed to a JsonReader that keeps the first failure for the whole record. The writer tests run
 * the other way: Qt's own parser makes a value, toSortedPrettyJson and compactJson write it, and
 * the text is compared exactly and parsed again to show that nothing was lost. Error messages and
 * layouts are matched to the letter, so a changed word or space fails here.
 */
#include "base/foundation/strict_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace foundation;

namespace {

// A parse failure is recorded by EXPECT_TRUE, which does not end the test. The fallback to an
// empty object then lets the caller go on without reading an empty optional.
QJsonObject object(const char* json)
{
    const auto parsed = parseObject(QByteArray(json));
    EXPECT_TRUE(parsed.has_value()) << json;
    return parsed.value_or(QJsonObject());
}

// ----- integers

struct IntegerCase {
    const char* json; // the value of "v"
    // nullopt means the value must be refused, not rounded or converted.
    std::optional<qint64> expected;
};

TEST(StrictJsonTest, IntegerValueTakesWholeNumbersInRange)
{
    // The range is not symmetric: -2^63 fits a qint64 and is taken even in exponent form, while
    // 2^63 is one too many and is refused. The largest value, 2^63 - 1, comes back exact only if
    // it never passes through a double, which would round it up to 2^63.
    const IntegerCase cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"-17", -17},
        {"-0", 0},
        {"1e3", 1000},
        {"9007199254740993", 9007199254740993LL}, // beyond 2^53, kept exact
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9.223372036854775808e18", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt}, // 2^63
        {"1e19", std::nullopt},
        {"3.5", std::nullopt},
        {"0.1", std::nullopt},
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[3]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each literal is spliced in as the value of "v", so 3.0 becomes {"v":3.0}. The temporary
        // string lives to the end of the whole expression, long enough for object() to copy its
        // bytes.
        const QJsonObject o = object(("{\"v\":" + std::string(c.json) + "}").c_str());
        EXPECT_EQ(integerValue(o.value("v")), c.expected) << c.json;
    }
    // These values are built directly: JSON text has no literal for NaN or infinity, so the table
    // cannot hold them.
    EXPECT_EQ(integerValue(QJsonValue(qint64(1) << 62)), qint64(1) << 62);
    EXPECT_EQ(integerValue(QJsonValue(std::nan(""))), std::nullopt);
    EXPECT_EQ(integerValue(QJsonValue(std::numeric_limits<double>::infinity())), std::nullopt);
}

// ----- the reader

struct ReaderCase {
    const char* name;
    const char* json;
    // Returns nothing, because the verdict is taken from the reader's ok() and error() afterwards.
    std::function<void(JsonReader&)> read;
    const char* error; // empty: the record stands
};

// GoogleTest finds this through the argument's namespace and prints the name in a failure, in
// place of the struct's raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Holds no state. Each row runs as a test of its own with a new reader, so an error cannot carry
// over from one row to the next.
class JsonReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(JsonReaderTest, AcceptsOrFailsTheRecord)
{
    const ReaderCase& c = GetParam();
    JsonReader reader(object(c.json));
    c.read(reader);
    // ok() and error() have to agree: a row without an expected message must be ok and leave the
    // text empty, and a row with one must not be ok.
    EXPECT_EQ(reader.ok(), QString(c.error).isEmpty());
    EXPECT_EQ(reader.error(), QString(c.error));
}

// Each of these helpers takes a key and returns a callable that makes one reader call and drops
// the result, so a row can say just str("k"). Only the pointer to the key is captured, which holds
// because the rows pass string literals.
const auto str = [](const char* k) { return [k](JsonReader& r) { r.string(k); }; };
// The optional forms let a missing key or a null pass. A value of the wrong type still fails the
// record, as the row with false for a string shows.
const auto optStr = [](const char* k) { return [k](JsonReader& r) { r.optionalString(k); }; };
const auto boolean = [](const char* k) { return [k](JsonReader& r) { r.boolean(k); }; };
const auto optBool = [](const char* k) { return [k](JsonReader& r) { r.optionalBoolean(k); }; };
const auto integer = [](const char* k) { return [k](JsonReader& r) { r.integer(k); }; };
const auto optInteger = [](const char* k) { return [k](JsonReader& r) { r.optionalInteger(k); }; };
const auto number = [](const char* k) { return [k](JsonReader& r) { r.number(k); }; };
const auto optNumber = [](const char* k) { return [k](JsonReader& r) { r.optionalNumber(k); }; };
const auto list = [](const char* k) { return [k](JsonReader& r) { r.stringList(k); }; };
const auto optList = [](const char* k) { return [k](JsonReader& r) { r.optionalStringList(k); }; };
const auto obj = [](const char* k) { return [k](JsonReader& r) { r.object(k); }; };
const auto optObj = [](const char* k) { return [k](JsonReader& r) { r.optionalObject(k); }; };
const auto arr = [](const char* k) { return [k](JsonReader& r) { r.array(k); }; };
const auto optArr = [](const char* k) { return [k](JsonReader& r) { r.optionalArray(k); }; };

// For a required field a missing key and a null give different messages. Nothing is converted on
// the way: 0 is no boolean, "3" no integer and true no integer, but 3.0 is an integer because its
// fraction is zero. One wrong element, even a null, fails a whole string list. The lambda at the
// end takes the test's name from the row, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReaderTest,
    ::testing::Values(ReaderCase{"StringPresent", R"({"k":"x"})", str("k"), ""},
                      ReaderCase{"StringMissing", R"({})", str("k"), "\"k\" is missing"},
                      ReaderCase{"StringNull", R"({"k":null})", str("k"), "\"k\" is null"},
                      ReaderCase{"StringNumber", R"({"k":1})", str("k"), "\"k\" is not a string"},
                      ReaderCase{"OptionalStringMissing", R"({})", optStr("k"), ""},
                      ReaderCase{"OptionalStringNull", R"({"k":null})", optStr("k"), ""},
                      ReaderCase{"OptionalStringWrongType", R"({"k":false})", optStr("k"), "\"k\" is not a string"},
                      ReaderCase{"Bool", R"({"k":false})", boolean("k"), ""},
                      ReaderCase{"BoolFromNumber", R"({"k":0})", boolean("k"), "\"k\" is not a boolean"},
                      ReaderCase{"BoolFromString", R"({"k":"true"})", optBool("k"), "\"k\" is not a boolean"},
                      ReaderCase{"IntegerWhole", R"({"k":3.0})", integer("k"), ""},
                      ReaderCase{"IntegerFraction", R"({"k":3.5})", integer("k"), "\"k\" is not an integer"},
                      ReaderCase{"IntegerString", R"({"k":"3"})", optInteger("k"), "\"k\" is not an integer"},
                      ReaderCase{"IntegerBool", R"({"k":true})", integer("k"), "\"k\" is not an integer"},
                      ReaderCase{"IntegerRequiredNull", R"({"k":null})", integer("k"), "\"k\" is null"},
                      ReaderCase{"IntegerOptionalNull", R"({"k":null})", optInteger("k"), ""},
                      ReaderCase{"NumberFromInteger", R"({"k":3})", number("k"), ""},
                      ReaderCase{"NumberFromString", R"({"k":"3.5"})", number("k"), "\"k\" is not a number"},
                      ReaderCase{"NumberOptionalMissing", R"({})", optNumber("k"), ""},
                      ReaderCase{"ListOfStrings", R"({"k":["a","b"]})", list("k"), ""},
                      ReaderCase{"ListEmpty", R"({"k":[]})", list("k"), ""},
                      ReaderCase{"ListWithNumber", R"({"k":["a",1]})", list("k"), "\"k\" is not a list of strings"},
                      ReaderCase{"ListWithNull", R"({"k":["a",null]})", optList("k"), "\"k\" is not a list of strings"},
                      ReaderCase{"ListNotArray", R"({"k":"a"})", list("k"), "\"k\" is not a list of strings"},
                      ReaderCase{"Object", R"({"k":{}})", obj("k"), ""},
                      ReaderCase{"ObjectFromArray", R"({"k":[]})", obj("k"), "\"k\" is not an object"},
                      ReaderCase{"ObjectOptionalMissing", R"({})", optObj("k"), ""},
                      ReaderCase{"Array", R"({"k":[1,"a"]})", arr("k"), ""},
                      ReaderCase{"ArrayFromObject", R"({"k":{}})", optArr("k"), "\"k\" is not an array"},
                      ReaderCase{"ArrayRequiredMissing", R"({})", arr("k"), "\"k\" is missing"},
                      ReaderCase{"FirstFailureWins", R"({"b":1})",
                                 [](JsonReader& r) {
                                     // "a" is missing, "b" is a number and "c" is missing too, yet
                                     // only the first of the three failures is reported. The later
                                     // calls still return normally, so a caller can read a whole
                                     // record and look at ok() once at the end.
                                     r.string("a");
                                     r.string("b");
                                     r.boolean("c");
                                 },
                                 "\"a\" is missing"},
                      ReaderCase{"CallerFailure", R"({"kind":"odd"})",
                                 [](JsonReader& r) {
                                     // The field is present and a string, so the record would
                                     // stand without fail(). A rule of the caller's own is
                                     // reported in the same form as the built-in ones: the quoted
                                     // key, then the reason.
                                     if (r.string("kind") != "even")
                                         r.fail("kind", "is not a known kind");
                                 },
                                 "\"kind\" is not a known kind"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StrictJsonTest, ReaderReturnsTheValues)
{
    // One reader serves all the calls below. -9007199254740993 is -(2^53 + 1), which a double
    // cannot hold: it would come back as -9007199254740992.
    JsonReader r(object(R"({"s":"héllo","b":true,"i":-9007199254740993,"d":0.25,
                            "l":["x","y"],"o":{"n":1},"a":[1,2],"none":null})"));
    EXPECT_EQ(r.string("s"), QString::fromUtf8("héllo"));
    EXPECT_TRUE(r.boolean("b"));
    EXPECT_EQ(r.integer("i"), -9007199254740993LL);
    EXPECT_EQ(r.number("d"), 0.25);
    EXPECT_EQ(r.stringList("l"), (QStringList{"x", "y"}));
    EXPECT_EQ(r.object("o"), QJsonObject({{"n", 1}}));
    EXPECT_EQ(r.array("a"), QJsonArray({1, 2}));
    // Reading a field does not use it up: the optional form finds the same value that the required
    // form has returned above.
    EXPECT_EQ(r.optionalString("s"), QString::fromUtf8("héllo"));
    EXPECT_EQ(r.optionalInteger("i"), -9007199254740993LL);
    EXPECT_EQ(r.optionalString("none"), std::nullopt);
    EXPECT_EQ(r.optionalArray("gone"), std::nullopt);
    EXPECT_TRUE(r.has("s"));
    // A key that holds null counts as absent for has(), just as the optional reads treat it.
    EXPECT_FALSE(r.has("none"));
    EXPECT_FALSE(r.has("gone"));
    // The optional reads of "none" and "gone" must not have left an error behind.
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
}

// ----- parsing

TEST(StrictJsonTest, ParseObjectWantsAnObjectAtTheTop)
{
    // An array, a string and a number are valid JSON but have the wrong shape. The other refused
    // rows fail as JSON: empty input, an object cut short, text after the closing brace and
    // single-quoted keys. White space around the object is allowed.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"a":1})", true}, {" {}\n", true},    {"[1,2]", false}, {"\"text\"", false}, {"3", false},
        {"", false},          {"{\"a\":", false}, {"{} x", false},  {"{'a':1}", false},
    };
    for (const auto& c : cases) {
        // Starts out filled, so the rows that succeed also show that parseObject clears the
        // caller's text and does not merely leave it alone.
        QString error = "stale";
        const auto parsed = parseObject(QByteArray(c.text), &error);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text << ": " << error.toStdString();
    }
    QString error;
    parseObject("[]", &error);
    // "[]" parses without a fault, so there is no parser message to pass on and the wrong shape
    // needs one of its own.
    EXPECT_EQ(error, "top level is not an object");
    EXPECT_FALSE(parseObject("nope").has_value()); // no error out-parameter needed
}

// ----- writing

struct WriteCase {
    const char* name;
    const char* input;  // parsed as JSON
    const char* pretty; // empty: input is not an object
    const char* compact;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class JsonWriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(JsonWriterTest, WritesTheExactLayout)
{
    const WriteCase& c = GetParam();
    QJsonParseError error;
    // The brackets let a bare scalar go through QJsonDocument, whose top level is an object or an
    // array: "x/y" is parsed as ["x/y"] and taken out again as element 0.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.input + "]", &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << c.input;
    const QJsonValue value = doc.array().at(0);
    // Looks at the first character only: an empty pretty text marks input that toSortedPrettyJson,
    // which takes an object, cannot be given.
    if (*c.pretty) {
        EXPECT_EQ(toSortedPrettyJson(value.toObject()).toStdString(), std::string(c.pretty));
    }
    EXPECT_EQ(compactJson(value).toStdString(), std::string(c.compact));

    // Both forms read back to the same value.
    const QJsonDocument back = QJsonDocument::fromJson("[" + compactJson(value) + "]");
    EXPECT_EQ(back.array().at(0), value);
    if (*c.pretty) {
        // The left side is an optional. An empty one never equals an object, so a text that fails
        // to parse fails this check too.
        EXPECT_EQ(parseObject(toSortedPrettyJson(value.toObject())), value.toObject());
    }
}

// The pretty form indents by two spaces, puts a space on both sides of the colon, keeps empty
// containers on one line and ends without a newline. Both forms write "/" as "\/", in keys as well
// as values. Keys sort by code point, so "B" (0x42) precedes "a" (0x61). A whole number loses its
// fraction, 3.0 giving 3, and 1e16 is written out in full, while 1e300 becomes 1e+300 and 1.5e-7
// becomes 1.5e-07.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JsonWriterTest,
    ::testing::Values(
        WriteCase{"EmptyObject", "{}", "{}", "{}"},
        WriteCase{"SortedKeys", R"({"b":1,"a":"x","B":true,"aa":null})",
                  "{\n  \"B\" : true,\n  \"a\" : \"x\",\n  \"aa\" : null,\n  \"b\" : 1\n}",
                  R"({"B":true,"a":"x","aa":null,"b":1})"},
        WriteCase{"Nested", R"({"list":[1,[],{},{"z":[true,false]}],"obj":{"inner":{}}})",
                  "{\n"
                  "  \"list\" : [\n"
                  "    1,\n"
                  "    [],\n"
                  "    {},\n"
                  "    {\n"
                  "      \"z\" : [\n"
                  "        true,\n"
                  "        false\n"
                  "      ]\n"
                  "    }\n"
                  "  ],\n"
                  "  \"obj\" : {\n"
                  "    \"inner\" : {}\n"
                  "  }\n"
                  "}",
                  R"({"list":[1,[],{},{"z":[true,false]}],"obj":{"inner":{}}})"},
        WriteCase{"Escapes", R"({"p/q":"a/b \"q\" \\ \n\t\r\b\f \u0001 \u001f é 😀 \u2028"})",
                  "{\n  \"p\\/q\" : \"a\\/b \\\"q\\\" \\\\ \\n\\t\\r\\b\\f \\u0001 \\u001f é 😀 \u2028\"\n}",
                  "{\"p\\/q\":\"a\\/b \\\"q\\\" \\\\ \\n\\t\\r\\b\\f \\u0001 \\u001f é 😀 \u2028\"}"},
        WriteCase{
            "Numbers", R"({"a":3.0,"b":-2,"c":0.1,"d":1.5e-7,"e":12345678.9,"f":9007199254740993,
                             "g":1e300,"h":-0.5,"i":1e16,"j":123456789012345678})",
            "{\n  \"a\" : 3,\n  \"b\" : -2,\n  \"c\" : 0.1,\n  \"d\" : 1.5e-07,\n  \"e\" : 12345678.9,\n"
            "  \"f\" : 9007199254740993,\n  \"g\" : 1e+300,\n  \"h\" : -0.5,\n  \"i\" : 10000000000000000,\n"
            "  \"j\" : 123456789012345678\n}",
            R"({"a":3,"b":-2,"c":0.1,"d":1.5e-07,"e":12345678.9,"f":9007199254740993,"g":1e+300,"h":-0.5,"i":10000000000000000,"j":123456789012345678})"},
        // Code point order puts a character beyond U+FFFF after U+FFFD, where UTF-16 order would not.
        WriteCase{"KeysInCodePointOrder", "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBF\xBD\":2,\"z\":3}",
                  "{\n  \"z\" : 3,\n  \"\xEF\xBF\xBD\" : 2,\n  \"\xF0\x9F\x98\x80\" : 1\n}",
                  "{\"z\":3,\"\xEF\xBF\xBD\":2,\"\xF0\x9F\x98\x80\":1}"},
        // A lone surrogate has no UTF-8 form: it keeps its escape, where a pair becomes UTF-8.
        WriteCase{"LoneSurrogates", R"({"a\udc00":"a\ud800b\udfff \ud83d\ude00 \ud83d"})",
                  "{\n  \"a\\udc00\" : \"a\\ud800b\\udfff \xF0\x9F\x98\x80 \\ud83d\"\n}",
                  "{\"a\\udc00\":\"a\\ud800b\\udfff \xF0\x9F\x98\x80 \\ud83d\"}"},
        WriteCase{"TopLevelArray", R"([1,"a/b",{"k":[]}])", "", R"([1,"a\/b",{"k":[]}])"},
        WriteCase{"TopLevelScalar", R"("x/y")", "", R"("x\/y")"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StrictJsonTest, NonFiniteNumbersAreWrittenAsNull)
{
    // JSON has no spelling for these two, so they do not survive a round trip as numbers. The
    // expected text also has "inf" ahead of "nan", in key order and not in the order given here.
    QJsonObject o{{"nan", std::nan("")}, {"inf", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(compactJson(o), R"({"inf":null,"nan":null})");
}

} // namespace
