#pragma once
// One line of a Claude Code transcript (JSON Lines, one record per line), reduced to what the
// history needs: the record's kind and marks, its time and folder, and its message: the text
// blocks, the pictures, the tool calls and results, the usage of an answer.
//
// The texts are views into the parser's buffer and live until the next line is read. A line that
// is not JSON, not UTF-8 or cut short (the last line of a transcript being written) reads as
// nothing, so one bad line never costs the rest of the file.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

struct TranscriptUsage {
    int64_t input = 0, output = 0, cacheWrite = 0, cacheRead = 0;
};

struct TranscriptImage {
    std::string_view mediaType;
    std::string_view data; // base64; empty unless the reader was asked for picture data
};

struct TranscriptLine {
    enum class Kind { other, user, assistant, summary, customTitle };
    Kind kind = Kind::other;
    bool sidechain = false;
    bool meta = false; // Claude Code's own notes (caveats, compact summaries), not the user's words
    std::string_view timestamp;
    std::string_view cwd;
    std::string_view uuid;
    std::string_view parentUuid; // the record this one follows; empty for a conversation's first
    std::string_view requestId;
    std::string_view title; // a summary's or a custom title's text
    std::string_view leaf;  // a summary's leafUuid: the record of the conversation it describes

    // The message.
    std::string_view messageId;
    std::string_view model; // the model that wrote an answer
    bool hasUsage = false;
    TranscriptUsage usage;
    bool contentIsText = false; // "content" was one string, in texts[0]
    std::vector<std::string_view> texts;
    std::vector<TranscriptImage> images;
    std::vector<std::string_view> toolUses;    // their ids
    std::vector<std::string_view> toolResults; // the ids they answer

    void clear();
};

// How much of a line is taken: only the record's marks and its message's id, model and usage
// (all the usage figures need: the content, most of a line's bytes, is checked but not taken),
// the content blocks too, or those with the pictures' data.
enum class LineDetail { usage, content, pictures };

class TranscriptLineReader {
public:
    TranscriptLineReader();
    ~TranscriptLineReader();
    TranscriptLineReader(const TranscriptLineReader&) = delete;
    TranscriptLineReader& operator=(const TranscriptLineReader&) = delete;

    // Reads the line at `data` (without its line break). `capacity` bytes from `data` on must be
    // readable, at least the line and the parser's padding beyond it. False when the line does
    // not read; `out` is then to be ignored.
    bool read(const char* data, size_t length, size_t capacity, TranscriptLine& out, LineDetail detail);

    // The bytes a buffer needs beyond its last line.
    static size_t padding();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

} // namespace engine
