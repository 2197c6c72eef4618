// The system voices of this machine: flite's English voices and espeak-ng's, and real PCM out
// of both.
#include "platform/linux/speech/system_speech.h"
#include "platform/linux/speech/espeak_speech.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using platform::SynthVoice;
using platform::lnx::EspeakSpeech;

platform::lnx::SystemSpeech& speech()
{
    // Built on the first call and shared by the tests that run in this process, so anything a
    // render leaves behind in the engine is there for the next one.
    static platform::lnx::SystemSpeech s;
    return s;
}

std::optional<SynthVoice> find(const QString& id)
{
    for (const SynthVoice& v : speech().voices())
        if (v.id == id)
            return v;
    return std::nullopt;
}

TEST(SystemSpeech, VoicesOfBothEngines)
{
    const std::optional<SynthVoice> slt = find("flite:cmu_us_slt");
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(slt);
    EXPECT_EQ(slt->language, "en-US");
    EXPECT_EQ(slt->quality, 2);
    const std::optional<SynthVoice> clock = find("flite:cmu_time_awb");
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->novelty) << "the talking clock says only the time";

    QSet<QString> languages;
    for (const SynthVoice& v : speech().voices()) {
        // Only espeak-ng's ids feed the set, so flite's en-US voice cannot satisfy the list below
        // on its behalf.
        if (v.id.startsWith("espeak:"))
            languages.insert(v.language);
        EXPECT_FALSE(v.id.startsWith("espeak:mb/")) << "mbrola voices have no database here";
    }
    for (const char* l : {"en-US", "zh-CN", "zh-HK", "ja-JP", "ko-KR", "es-419", "fr-FR", "de-DE", "pt-BR"})
        EXPECT_TRUE(languages.contains(l)) << l;
}

TEST(SystemSpeech, LocalesOfEspeakTags)
{
    // A region is put in capitals (pt-br gives pt-BR), but a part after it stays as it is
    // (en-gb-scotland). Some bare languages gain a region, as ja does, while eo stays bare.
    const std::pair<const char*, const char*> cases[] = {
        {"en-us", "en-US"},   {"cmn", "zh-CN"},   {"yue", "zh-HK"},   {"ja", "ja-JP"},
        {"es-419", "es-419"}, {"pt-br", "pt-BR"}, {"fr-fr", "fr-FR"}, {"en-gb-scotland", "en-GB-scotland"},
        {"eo", "eo"},
    };
    for (const auto& [tag, locale] : cases)
        EXPECT_EQ(EspeakSpeech::localeOf(tag), locale) << tag;
}

TEST(SystemSpeech, RendersPcm)
{
    struct Case {
        const char* voice;
        const char* text;
        int rate;
    } cases[] = {
        {"flite:cmu_us_slt", "Hello there, this is a test.", 16000},
        {"flite:cmu_us_kal", "Hello there.", 8000},
        {"espeak:roa/fr", "Bonjour tout le monde.", 22050},
        {"espeak:jpx/ja", "こんにちは", 22050},
    };
    for (const Case& c : cases) {
        qint64 samples = 0;
        int rate = 0;
        int chunks = 0;
        // The sink counts into locals by reference and they are read right after, so render must
        // have handed over all its chunks by the time it returns. Returning true asks for more.
        const bool ok = speech().render(QString::fromUtf8(c.text), c.voice, [&](const platform::PcmChunk& chunk) {
            samples += chunk.count;
            rate = chunk.sampleRate;
            ++chunks;
            return true;
        });
        EXPECT_TRUE(ok) << c.voice;
        EXPECT_EQ(rate, c.rate) << c.voice;
        // At 16000 Hz this wants more than 4000 samples.
        EXPECT_GT(samples, c.rate / 4) << c.voice << ": at least a quarter second of speech";
        EXPECT_GT(chunks, 1) << c.voice << ": handed over in pieces";
    }
}

TEST(SystemSpeech, StopsWhenTheSinkSaysSo)
{
    for (const char* voice : {"flite:cmu_us_slt", "espeak:gmw/en-US"}) {
        int chunks = 0;
        // The first chunk makes the count 1, and 1 < 1 is false, so the sink stops at once. That
        // still counts as success, and a further call would show as 2 below.
        EXPECT_TRUE(speech().render("A sentence long enough to come in several pieces of sound, surely.", voice,
                                    [&](const platform::PcmChunk&) { return ++chunks < 1; }))
            << voice;
        EXPECT_EQ(chunks, 1) << voice;
    }
}

TEST(SystemSpeech, RefusesUnknownVoicesAndSaysNothingForEmptyText)
{
    int chunks = 0;
    // Returns true on each call, so a count above zero means sound was delivered. The count runs
    // across all four renders.
    auto sink = [&](const platform::PcmChunk&) { return ++chunks > 0; };
    EXPECT_FALSE(speech().render("Hello.", "flite:nobody", sink));
    EXPECT_FALSE(speech().render("Hello.", "espeak:xx/none", sink));
    EXPECT_FALSE(speech().render("Hello.", "kokoro:af_heart", sink));
    // Blank text with a known voice succeeds without calling the sink, unlike an unknown voice,
    // which fails.
    EXPECT_TRUE(speech().render("  \n", "flite:cmu_us_slt", sink));
    EXPECT_EQ(chunks, 0);
}

} // namespace
