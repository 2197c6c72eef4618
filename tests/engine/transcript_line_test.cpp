// The transcript line reader over damaged lines and lines of rarer shapes: what it refuses (any
// line that is not JSON, not UTF-8 or cut short, so one bad line never counts) and what it takes
// from duplicated keys, escapes and numbers at the edges of their range. A faster reading of lines
// is to keep every one of these answers.
#include "transcript_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::LineDetail;
using engine::TranscriptLine;
using engine::TranscriptLineReader;

namespace {

// Everything a read gives, as text: two reads agree when their texts do.
std::string described(bool ok, const TranscriptLine& l)
{
    // A refused line is one fixed word, whatever the reader had already filled in before it gave
    // up.
    if (!ok)
        return "refused";
    // The kind goes in as its number. The cases below rely on 0 for a record without a type, 1 for
    // a user's and 2 for an assistant's, so reordering the enum changes their expected texts.
    std::string s = "kind " + std::to_string(int(l.kind)) + (l.sidechain ? " side" : "") + (l.meta ? " meta" : "");
    // Each field starts a new line with its name, and an empty one is written too, so a field that
    // is missing in one read and filled in another makes the texts differ.
    const auto field
        = [&s](const char* name, std::string_view v) { s += std::string("\n") + name + "=" + std::string(v); };
    field("timestamp", l.timestamp);
    field("cwd", l.cwd);
    field("uuid", l.uuid);
    field("parent", l.parentUuid);
    field("request", l.requestId);
    field("title", l.title);
    field("message", l.messageId);
    field("model", l.model);
    // The order is input, output, cache write, cache read, which is not the order in the JSON:
    // kUsage below comes out as "usage 12 260 3400 42000".
    if (l.hasUsage)
        s += "\nusage " + std::to_string(l.usage.input) + " " + std::to_string(l.usage.output) + " "
             + std::to_string(l.usage.cacheWrite) + " " + std::to_string(l.usage.cacheRead);
    s += l.contentIsText ? "\ncontent is text" : "";
    // Lists are written item by item in the order read, so a missing, doubled or swapped item
    // changes the text.
    for (std::string_view t : l.texts)
        field("text", t);
    for (const engine::TranscriptImage& i : l.images)
        s += "\nimage " + std::string(i.mediaType) + " " + std::string(i.data);
    for (std::string_view t : l.toolUses)
        field("tool use", t);
    for (std::string_view t : l.toolResults)
        field("tool result", t);
    return s;
}

// What the reader gives for the line, read from a buffer with the padding the parser needs.
std::string readOne(const std::string& line, LineDetail detail)
{
    // One reader serves every line of every test, as static keeps it alive. What a refused line
    // leaves behind in it must therefore not change the answer for the next one.
    static TranscriptLineReader reader;
    // The line's length and the buffer's size go to read() separately. The zeros after the line
    // are room for the parser and no part of the record, so a line that is cut short must not be
    // completed from them.
    std::string buffer = line + std::string(TranscriptLineReader::padding(), '\0');
    TranscriptLine out;
    // out is passed by reference, so described() sees it as read() has filled it. The views are
    // copied into the returned text while the buffer and the reader they may point into still
    // exist.
    return described(reader.read(buffer.data(), line.size(), buffer.size(), out, detail), out);
}

// Each case runs at each of these levels. A level that returns less must still give the same
// verdict on the line.
constexpr LineDetail kDetails[] = {LineDetail::usage, LineDetail::content, LineDetail::pictures};

// An open object that ends in a comma, not JSON by itself; the first record below adds the message
// and the closing brace.
const std::string kHead = R"({"parentUuid":"p1","isSidechain":false,"cwd":"/home/ann/shop","sessionId":"s1",)"
                          R"("type":"assistant","uuid":"u2","timestamp":"2025-09-10T08:00:00.000Z",)";
// A single member without braces around it, to be put inside a message. The text value among the
// numbers is one the reader has to pass over.
const std::string kUsage = R"("usage":{"input_tokens":12,"cache_creation_input_tokens":3400,)"
                           R"("cache_read_input_tokens":42000,"output_tokens":260,"service_tier":"standard"})";

// Records as Claude Code writes them: an answer with text and a tool call, a prompt with a
// picture, a tool's result, a prompt as one string, a summary and a custom title.
const std::vector<std::string> kRecords = {
    kHead
        + R"("message":{"id":"msg_1","type":"message","role":"assistant","model":"claude-opus-4-1",)"
          R"("content":[{"type":"text","text":"Fixed \"it\":\n\tsee \u00e9t\u00E9 \u20ac \\ done"},)"
          R"({"type":"tool_use","id":"toolu_1","name":"Read","input":{"file_path":"/src/a.js","n":[1,2.5,-3e2,true,null]}}],)"
          R"("stop_reason":null,)"
        + kUsage + R"(},"requestId":"req_1"})",
    R"({"parentUuid":null,"isSidechain":false,"type":"user","uuid":"u1","isMeta":false,"cwd":"/home/ann/été",)"
    R"("timestamp":"2025-09-10T08:00:00.000Z","message":{"role":"user","content":[{"type":"text","text":"what is )"
    R"(this? ünïcode ✓"},{"type":"image","source":{"type":"base64","media_type":"image/png","data":"iVBORw0KGgo="}}]}})",
    R"({"type":"user","isSidechain":true,"uuid":"u3","message":{"role":"user","content":[{"tool_use_id":"toolu_1",)"
    R"("type":"tool_result","content":"line one\nline two\r\n\u001b[0m"}]},"toolUseResult":{"type":"text","n":0}})",
    R"({ "type" : "user" , "isCompactSummary" : true , "message" : { "content" : "summary of \/ the talk" } } )",
    R"({"type":"summary","summary":"Shop login fixes","leafUuid":"u9"})",
    R"({"type":"custom-title","customTitle":"Renamed \"shop\"","sessionId":"s1"})",
};

TEST(TranscriptLine, DamagedLinesAreRefused)
{
    // The whole record is good, so where a case cuts it or adds to it, the damage alone is the
    // reason for the refusal.
    const std::string good = kRecords.front();
    struct Case {
        const char* name;
        std::string line;
    };
    // Many of the faults sit in members the reader does not return, such as "n" or "a": values
    // that are passed over must be checked too. The cut inside a string ends after "Fix". 1e400 is
    // past the largest double, about 1.8e308, while 1e300 is taken in the next test. The nul is
    // added as a single character, because a literal turned into a std::string would end at it.
    // 2000 nested arrays are too deep, and 500 must still be read.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut inside a string", good.substr(0, good.find("Fixed") + 3)},
        {"cut after a key", R"({"type")"},
        {"trailing garbage", good + "x"},
        {"a second record on the line", good + good},
        {"trailing comma", R"({"type":"user",})"},
        {"comma in an array's end", R"({"a":[1,2,]})"},
        {"missing colon", R"({"type" "user"})"},
        {"missing comma", R"({"type":"user" "uuid":"u"})"},
        {"bad escape", R"({"type":"user","cwd":"a\qb"})"},
        {"short unicode escape", R"({"type":"user","cwd":"a\u12"})"},
        {"unicode escape not hex", R"({"type":"user","cwd":"a\u12G4"})"},
        {"lone high surrogate", R"({"type":"user","cwd":"a\ud83d b"})"},
        {"high surrogate with a non-surrogate after", R"({"type":"user","cwd":"\ud83d\u0041"})"},
        {"tab in a string", "{\"type\":\"user\",\"cwd\":\"a\tb\"}"},
        {"line feed in a string", "{\"type\":\"user\",\"cwd\":\"a\nb\"}"},
        {"nul in a string", std::string("{\"type\":\"user\",\"cwd\":\"a") + '\0' + "b\"}"},
        {"not UTF-8", "{\"type\":\"user\",\"cwd\":\"\xff\xfe\"}"},
        {"UTF-8 cut short", "{\"type\":\"user\",\"cwd\":\"\xc3\"}"},
        {"overlong UTF-8", "{\"type\":\"user\",\"cwd\":\"\xc0\xaf\"}"},
        {"UTF-8 surrogate", "{\"type\":\"user\",\"cwd\":\"\xed\xa0\x80\"}"},
        {"byte past ASCII outside a string", "{\"type\":\"user\"\xc3\xa9}"},
        {"single quotes", R"({'type':'user'})"},
        {"key not a string", R"({type:"user"})"},
        {"number out of range", R"({"type":"assistant","message":{"usage":{"input_tokens":1e400}}})"},
        {"integer too long", R"({"type":"user","n":123456789012345678901234567890})"},
        {"leading zero", R"({"type":"user","n":012})"},
        {"plus sign", R"({"type":"user","n":+1})"},
        {"fraction without digits", R"({"type":"user","n":1.})"},
        {"exponent without digits", R"({"type":"user","n":1e})"},
        {"bare minus", R"({"type":"user","n":-})"},
        {"NaN", R"({"type":"user","n":NaN})"},
        {"misspelt literal", R"({"type":"user","isMeta":tru})"},
        {"literal run on", R"({"type":"user","isMeta":truex})"},
        {"unclosed array", R"({"type":"user","a":[1,2})"},
        {"unclosed object", R"({"type":"user","a":{"b":1})"},
        {"array closed by a brace", R"({"type":"user","a":[1}})"},
        {"a record that is an array", R"([{"type":"user"}])"},
        {"a record that is a string", R"("user")"},
        {"blanks only", "   "},
        {"a byte-order mark", "\xef\xbb\xbf" + good},
        {"nested past the parser's depth", "{\"a\":" + std::string(2000, '[') + std::string(2000, ']') + "}"},
    };
    for (const Case& c : cases) {
        // The comparison is with the whole text, so a line that is read only in part does not pass
        // as refused.
        for (const LineDetail detail : kDetails)
            EXPECT_EQ(readOne(c.line, detail), "refused") << c.name;
    }
}

TEST(TranscriptLine, RarerShapesReadByTheRulesOfTheRecord)
{
    // Both texts are std::string and not char pointers, because one case expects a nul in the
    // middle of the folder's name and a pointer would lose all that follows it.
    struct Case {
        const char* name;
        std::string line;
        std::string expect; // a piece of what the read describes
    };
    // Token counts are brought to whole numbers from 0 up: 12.9 is cut to 12, 1.5E3 is 1500, and
    // both -7 and the text "7" give 0. 9223372036854775807 is the largest signed 64-bit number and
    // is kept as it is; 18446744073709551615 no longer fits and becomes 9000000000000000, so the
    // larger input gives the smaller result. A member of the wrong type, such as a usage that is
    // an array, does not get the line refused.
    const Case cases[] = {
        {"an answer", kRecords[0], "usage 12 260 3400 42000"},
        {"a prompt with a picture, in a folder not ASCII", kRecords[1], "cwd=/home/ann/\xc3\xa9t\xc3\xa9"},
        {"a side task's tool result", kRecords[2], "kind 1 side"},
        {"a compact summary, with blanks between the tokens", kRecords[3], "kind 1 meta"},
        {"a summary", kRecords[4], "title=Shop login fixes"},
        {"a custom title with escapes", kRecords[5], "title=Renamed \"shop\""},
        {"a key given twice: the last text wins", R"({"type":"user","cwd":"a","cwd":"b"})", "cwd=b"},
        {"a key given twice, the second no text", R"({"type":"user","cwd":"a","cwd":5})", "cwd=a"},
        {"the message twice", R"({"type":"user","message":{"id":"one"},"message":{"id":"two"}})", "message=two"},
        {"unknown keys and values of every kind",
         R"({"x":{"y":[[],{},"",0,-0,1.5e-3,true,false,null]},"type":"assistant","z":[{"a":{"b":[1]}}]})", "kind 2"},
        {"an escaped key", R"({"typ\u0065":"user","cwd":"c"})", "kind 1"},
        {"an escaped key in a value passed over", R"({"type":"user","x":{"\n":1}})", "kind 1"},
        {"a surrogate pair", R"({"type":"user","cwd":"\ud83d\ude00"})", "cwd=\xf0\x9f\x98\x80"},
        {"a nul escaped", R"({"type":"user","cwd":"a\u0000b"})", std::string("cwd=a") + '\0' + "b"},
        {"usage past 64 bits signed",
         R"({"type":"assistant","message":{"usage":{"input_tokens":18446744073709551615}}})",
         "usage 9000000000000000 0 0 0"},
        {"usage of 19 digits", R"({"type":"assistant","message":{"usage":{"input_tokens":9223372036854775807}}})",
         "usage 9223372036854775807 0 0 0"},
        {"usage as a fraction", R"({"type":"assistant","message":{"usage":{"output_tokens":12.9}}})", "usage 0 12 0 0"},
        {"usage with an exponent", R"({"type":"assistant","message":{"usage":{"output_tokens":1.5E3}}})",
         "usage 0 1500 0 0"},
        {"usage negative", R"({"type":"assistant","message":{"usage":{"output_tokens":-7}}})", "usage 0 0 0 0"},
        {"usage as a text", R"({"type":"assistant","message":{"usage":{"output_tokens":"7"}}})", "usage 0 0 0 0"},
        {"usage not an object", R"({"type":"assistant","message":{"usage":[1]}})", "kind 2"},
        {"a long fraction", R"({"type":"user","n":0.1234567890123456789012345})", "kind 1"},
        {"a large exponent", R"({"type":"user","n":1e300})", "kind 1"},
        {"a tiny number", R"({"type":"user","n":1e-320})", "kind 1"},
        {"blanks of every kind", " \t\r{ \"type\" :\t\"user\" ,\r\"cwd\":\"c\" } \t\r", "cwd=c"},
        {"an empty record", "{}", "kind 0"},
        {"a sidechain mark not a boolean", R"({"type":"user","isSidechain":1})", "kind 1"},
        {"a picture's source not base64",
         R"({"type":"user","message":{"content":[{"type":"image","source":)"
         R"({"type":"url","media_type":"image/png","data":"x"}}]}})",
         "kind 1"},
        {"blocks that are no objects", R"({"type":"user","message":{"content":[1,"a",[{"type":"text"}]]}})", "kind 1"},
        {"nested deep", "{\"type\":\"user\",\"a\":" + std::string(500, '[') + std::string(500, ']') + "}", "kind 1"},
    };
    for (const Case& c : cases) {
        // The expected piece must appear at every level. That is why the pieces name the kind, the
        // folder, the title, the message's id or the usage, and none of them a text block, a
        // picture or a tool call.
        for (const LineDetail detail : kDetails) {
            const std::string read = readOne(c.line, detail);
            // Looks for the piece anywhere in the description. The search goes by the piece's
            // length, so the one with a nul in it is compared to its end.
            EXPECT_NE(read.find(c.expect), std::string::npos) << c.name << ": " << read;
        }
    }
}

} // namespace
