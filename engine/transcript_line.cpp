/*
 * Turns one JSON line into a TranscriptLine. The reader empties the caller's line, parses the
 * whole text, then walks the record's keys once, handing the message to helpers that go down into
 * its usage and content blocks. A value of an unexpected type leaves its field at the default
 * instead of failing the line. Strings are not copied: they point into the parser's own buffer, so
 * the next read on the same reader invalidates them.
 */
#include "transcript_line.h"

#include <simdjson.h>

#include <algorithm>

namespace engine {

// The DOM reader: its parsing kernels are chosen for the machine at run time (the on-demand
// reader would be compiled for the oldest x86-64 and run without vector instructions).
namespace dom = simdjson::dom;
using simdjson::SUCCESS;
using Type = dom::element_type;

// One parser serves all lines of a reader, so its buffers are reused. Defining it here keeps
// simdjson out of the header.
struct TranscriptLineReader::Parser {
    dom::parser parser;
};

namespace {

// A whole non-negative number, or 0.
int64_t count(dom::element v)
{
    switch (v.type()) {
    case Type::INT64: {
        const int64_t n = int64_t(v);
        return n >= 0 ? n : 0;
    }
    case Type::UINT64:
        // simdjson gives this type only to numbers too big for int64_t, so the cap comes before
        // the cast: 18000000000000000000 becomes 9000000000000000.
        return int64_t(std::min<uint64_t>(uint64_t(v), uint64_t(9.0e15)));
    case Type::DOUBLE: {
        // The range is tested first because casting a double that does not fit is undefined. 12.7
        // gives 12, 1e16 gives 0.
        const double d = double(v);
        return d >= 0 && d <= 9.0e15 ? int64_t(d) : 0;
    }
    default:
        return 0;
    }
}

bool text(dom::element v, std::string_view& out)
{
    // On a mismatch, JSON null included, `out` keeps what it held; callers rely on that for their
    // defaults.
    if (v.type() != Type::STRING)
        return false;
    out = std::string_view(v);
    return true;
}

// A key or a kind told by its bytes, compared in place: a line has a dozen keys to tell, and a
// call out to the library's compare for each was a tenth of a cold count.
template <size_t N> inline bool is(std::string_view s, const char (&name)[N])
{
    // N counts the literal's closing zero: "type" has N = 5 and compares 4 bytes.
    return s.size() == N - 1 && __builtin_memcmp(s.data(), name, N - 1) == 0;
}

bool boolean(dom::element v) { return v.type() == Type::BOOL && bool(v); }

// The keys are told apart by their length first: most keys of a record are none of ours, and
// a line has a dozen of them.
void readUsage(dom::element v, TranscriptUsage& u)
{
    // The caller must have checked that `v` is an object. Counters that are absent stay at the
    // zero set by the reader.
    for (const auto [key, value] : dom::object(v)) {
        switch (key.size()) {
        // Each label must equal the byte length of the key below it ("input_tokens" is 12); with a
        // wrong label the key would silently never match.
        case 12:
            if (is(key, "input_tokens"))
                u.input = count(value);
            break;
        case 13:
            if (is(key, "output_tokens"))
                u.output = count(value);
            break;
        case 27:
            if (is(key, "cache_creation_input_tokens"))
                u.cacheWrite = count(value);
            break;
        case 23:
            if (is(key, "cache_read_input_tokens"))
                u.cacheRead = count(value);
            break;
        default:
            break;
        }
    }
}

// One element of a message's content array; one this reader does not know is left out.
void readBlock(dom::element v, TranscriptLine& line, bool data)
{
    if (v.type() != Type::OBJECT)
        return;
    // Values are gathered first and sorted by type after the loop, since "type" may come after the
    // fields it explains.
    std::string_view type, body, id, useId;
    TranscriptImage image;
    bool base64 = false;
    for (const auto [key, value] : dom::object(v)) {
        if (is(key, "type"))
            text(value, type);
        else if (is(key, "text"))
            text(value, body);
        else if (is(key, "id"))
            text(value, id);
        else if (is(key, "tool_use_id"))
            text(value, useId);
        else if (is(key, "source") && value.type() == Type::OBJECT) {
            // The media type is taken at either content level, the data only on request, so a
            // picture is still listed without its bytes.
            for (const auto [k, s] : dom::object(value)) {
                std::string_view sourceType;
                if (is(k, "type") && text(s, sourceType))
                    base64 = is(sourceType, "base64");
                else if (is(k, "media_type"))
                    text(s, image.mediaType);
                else if (is(k, "data") && data)
                    text(s, image.data);
            }
        }
    }
    // A known block missing its string still adds an empty entry. A tool result gives only the id
    // it answers; texts or pictures nested inside it are not collected.
    if (is(type, "text"))
        line.texts.push_back(body);
    else if (is(type, "image") && base64)
        line.images.push_back(image);
    else if (is(type, "tool_use"))
        line.toolUses.push_back(id);
    else if (is(type, "tool_result"))
        line.toolResults.push_back(useId);
}

void readMessage(dom::element v, TranscriptLine& line, LineDetail detail)
{
    if (v.type() != Type::OBJECT)
        return;
    const bool data = detail == LineDetail::pictures;
    for (const auto [key, value] : dom::object(v)) {
        if (key.size() == 2 && is(key, "id")) {
            text(value, line.messageId);
        } else if (key.size() == 5 && is(key, "model")) {
            text(value, line.model);
        } else if (key.size() == 5 && is(key, "usage") && value.type() == Type::OBJECT) {
            // Set even when no counter is recognised, which tells an answer with zero usage from a
            // message without any.
            line.hasUsage = true;
            readUsage(value, line.usage);
        } else if (detail != LineDetail::usage && key.size() == 7 && is(key, "content")) {
            std::string_view s;
            if (text(value, s)) {
                line.texts.push_back(s);
                line.contentIsText = true;
            } else if (value.type() == Type::ARRAY) {
                for (dom::element block : dom::array(value))
                    readBlock(block, line, data);
            }
        }
    }
}

} // namespace

void TranscriptLine::clear() { *this = TranscriptLine(); }

TranscriptLineReader::TranscriptLineReader() : parser_(std::make_unique<Parser>()) {}

// Defined here, where Parser is complete, because unique_ptr needs the full type to delete it.
TranscriptLineReader::~TranscriptLineReader() = default;

size_t TranscriptLineReader::padding() { return simdjson::SIMDJSON_PADDING; }

bool TranscriptLineReader::read(const char* data, size_t length, size_t capacity, TranscriptLine& line,
                                LineDetail detail)
{
    line.kind = TranscriptLine::Kind::other;
    line.sidechain = line.meta = line.hasUsage = line.contentIsText = false;
    line.timestamp = line.cwd = line.uuid = line.parentUuid = line.requestId = line.title = line.leaf = line.messageId
        = line.model = {};
    line.usage = {};
    // Clearing the vectors in place keeps their storage for the next line.
    line.texts.clear();
    line.images.clear();
    line.toolUses.clear();
    line.toolResults.clear();

    // The whole line is checked before anything is taken from it: JSON, UTF-8, not cut short.
    if (capacity < length + simdjson::SIMDJSON_PADDING)
        return false;
    dom::element doc;
    // `false` tells simdjson not to copy the input into a padded buffer of its own; it may then
    // read past `length`, which is why the capacity is checked first.
    if (parser_->parser.parse(data, length, false).get(doc) != SUCCESS || doc.type() != Type::OBJECT)
        return false;
    std::string_view type;
    for (const auto [key, v] : dom::object(doc)) {
        switch (key.size()) {
        case 3:
            if (is(key, "cwd"))
                text(v, line.cwd);
            break;
        case 4:
            if (is(key, "type"))
                text(v, type);
            else if (is(key, "uuid"))
                text(v, line.uuid);
            break;
        case 6:
        case 16:
        case 25:
            // Any one of the three marks is enough, and a later false does not undo an earlier
            // true.
            if (is(key, "isMeta") || is(key, "isCompactSummary") || is(key, "isVisibleInTranscriptOnly"))
                line.meta = line.meta || boolean(v);
            break;
        case 7:
            if (is(key, "message"))
                readMessage(v, line, detail);
            else if (is(key, "summary"))
                text(v, line.title);
            break;
        case 8:
            if (is(key, "leafUuid"))
                text(v, line.leaf);
            break;
        case 9:
            if (is(key, "timestamp"))
                text(v, line.timestamp);
            else if (is(key, "requestId"))
                text(v, line.requestId);
            break;
        case 10:
            // A null parent is not a string, so the field stays empty, as for a conversation's
            // first record.
            if (is(key, "parentUuid"))
                text(v, line.parentUuid);
            break;
        case 11:
            if (is(key, "isSidechain"))
                line.sidechain = boolean(v);
            else if (is(key, "customTitle"))
                text(v, line.title);
            break;
        default:
            break;
        }
    }
    // Decided after the loop, as "type" can stand anywhere in the record. An unknown or missing
    // type stays `other`, and the line still counts as read.
    if (is(type, "user"))
        line.kind = TranscriptLine::Kind::user;
    else if (is(type, "assistant"))
        line.kind = TranscriptLine::Kind::assistant;
    else if (is(type, "summary"))
        line.kind = TranscriptLine::Kind::summary;
    else if (is(type, "custom-title"))
        line.kind = TranscriptLine::Kind::customTitle;
    return true;
}

} // namespace engine
