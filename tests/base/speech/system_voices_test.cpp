// Which system voice speaks: the ranked lists, the best voice of a locale, the desktop's voice
// for a language and the labels, over a made-up list and over this machine's voices.
#include "base/speech/system_voices.h"

#include "platform/speech_output.h"
#include "platform/speech_synth.h"

#include <gtest/gtest.h>

namespace {

using platform::SynthVoice;

QStringList ids(const QList<SynthVoice>& voices)
{
    QStringList out;
    for (const SynthVoice& v : voices)
        out << v.id;
    return out;
}

// In the desktop's own order, which the rules keep where they rank voices equal.
const QList<SynthVoice> fakes{
    {"alex", "Alex", "en-US", 1, false},
    {"zoe", "Zoe", "en-GB", 2, false},
    {"samantha", "Samantha", "en-US", 2, false},
    {"bells", "Bells", "en-US", 3, true},
    {"ava", "Ava", "en-US", 2, false},
    {"Émile", "Émile", "en-AU", 1, false},
    {"tingting", "Tingting", "zh-CN", 1, false},
    {"meijia", "Meijia", "zh-TW", 2, false},
    {"sinji", "Sinji", "zh-HK", 1, false},
    {"otoya", "Otoya", "ja-JP", 2, false},
    {"kyoko", "Kyoko", "ja-JP", 2, false},
    {"hattori", "Hattori", "ja-JP", 1, false},
    {"jp", "Plain", "ja", 3, false},
    {"monica", "Mónica", "es-ES", 2, false},
    {"paulina", "Paulina", "es-419", 1, false},
    {"amelie", "Amélie", "fr-CA", 1, false},
    {"thomas", "Thomas", "fr-FR", 1, false},
    {"anna", "Anna", "de-DE", 1, false},
    {"anna2", "Anna Premium", "de-DE", 3, false},
    {"petra", "Petra", "de-DE", 3, false},
};

TEST(SystemVoices, RankedLists)
{
    EXPECT_EQ(ids(SystemVoices::english(fakes)), (QStringList{"samantha", "ava", "zoe", "alex", "Émile"}))
        << "Samantha first among equals, then names; novelty left out; 'Émile' after 'Alex' by code point";
    EXPECT_EQ(ids(SystemVoices::chinese(fakes)), (QStringList{"meijia", "tingting", "sinji"}))
        << "by quality, then Mandarin before Cantonese";
    EXPECT_EQ(ids(SystemVoices::japanese(fakes)), (QStringList{"kyoko", "otoya", "hattori"}))
        << "only ja-JP; Kyoko first at equal quality, otherwise the desktop's order";
    const QList<SynthVoice> noKyoko{fakes[9], fakes[11]};
    EXPECT_EQ(ids(SystemVoices::japanese(noKyoko)), (QStringList{"otoya", "hattori"}));
}

TEST(SystemVoices, VoiceOfALanguage)
{
    struct Case {
        const char* language;
        const char* best;        // exactly that locale; "" for none
        const char* forLanguage; // what the desktop gives the language; "" for none
    } cases[] = {
        {"de-DE", "anna2", "anna2"}, // the first of the highest quality
        {"es-MX", "", "paulina"},    // Latin American Spanish for a Latin American region
        {"es-AR", "", "paulina"},          {"es-ES", "monica", "monica"},
        {"fr-BE", "", "thomas"}, // same language; its home region before another
        {"yue-CN", "", "sinji"}, // Cantonese goes by Hong Kong
        {"zh-CN", "tingting", "tingting"}, {"ko-KR", "", ""},
        {"en-US", "samantha", "samantha"}, // the novelty voice is higher but never chosen
    };
    for (const Case& c : cases) {
        const auto best = SystemVoices::best(fakes, c.language);
        EXPECT_EQ(best ? best->id : QString(), c.best) << c.language;
        const auto given = SystemVoices::forLanguage(fakes, c.language);
        EXPECT_EQ(given ? given->id : QString(), c.forLanguage) << c.language;
    }
    EXPECT_EQ(SystemVoices::byId(fakes, "bells")->name, "Bells") << "a chosen novelty voice is still found";
    EXPECT_FALSE(SystemVoices::byId(fakes, "gone"));
}

TEST(SystemVoices, ChineseIsReadInMandarinUnlessTheUserSpeaksCantonese)
{
    // Named as espeak-ng names them: by name alone Cantonese sorts first.
    const SynthVoice cantonese{"yue", "Chinese (Cantonese)", "zh-HK", 1, false};
    const SynthVoice mandarin{"cmn", "Chinese (Mandarin, latin as English)", "zh-CN", 1, false};
    const SynthVoice taiwan{"tw", "Meijia", "zh-TW", 1, false};
    const struct {
        QList<SynthVoice> voices;
        const char* language; // the user's speech language
        const char* voice;    // "" for none
    } cases[] = {
        {{cantonese, mandarin}, "en-US", "cmn"},
        {{cantonese, mandarin}, "zh-CN", "cmn"},
        {{cantonese, mandarin}, "zh-TW", "cmn"},
        {{cantonese, taiwan}, "zh-CN", "tw"},
        {{cantonese, mandarin}, "yue-CN", "yue"},
        {{cantonese, mandarin}, "zh-HK", "yue"},
        {{cantonese}, "en-US", "yue"} /* the only voice that reads it */,
        {{mandarin}, "yue-CN", "cmn"},
        {{}, "zh-CN", ""},
    };
    for (const auto& c : cases) {
        const auto v = SystemVoices::forChinese(c.voices, c.language);
        EXPECT_EQ(v ? v->id : QString(), c.voice) << c.language << " over " << ids(c.voices).join(',').toStdString();
    }
    for (const char* locale : {"yue", "yue-CN", "zh-HK", "zh-hk", "zh-MO"})
        EXPECT_TRUE(SystemVoices::cantonese(locale)) << locale;
    for (const char* locale : {"zh", "zh-CN", "zh-TW", "en-HK"})
        EXPECT_FALSE(SystemVoices::cantonese(locale)) << locale;
    EXPECT_EQ(SystemVoices::forLanguage({cantonese, mandarin}, "zh-TW")->id, "cmn")
        << "Mandarin's home region before Hong Kong";
}

TEST(SystemVoices, Labels)
{
    EXPECT_EQ(SystemVoices::label({"x", "N", "en-US", 3, false}), "N, en-US (premium)");
    EXPECT_EQ(SystemVoices::label({"x", "N", "en-US", 2, false}), "N, en-US (enhanced)");
    EXPECT_EQ(SystemVoices::label({"x", "N", "en-US", 1, false}), "N, en-US");
}

TEST(SystemVoices, OnThisMachine)
{
    const QList<SynthVoice> all = platform::speechSynth().voices();
    const QList<SynthVoice> english = SystemVoices::english(all);
    ASSERT_FALSE(english.isEmpty());
    EXPECT_EQ(english.first().id, "flite:cmu_us_slt") << "the clearest English voice leads";
    EXPECT_EQ(SystemVoices::label(english.first()), "SLT, en-US (enhanced)");
    EXPECT_FALSE(ids(english).contains("flite:cmu_time_awb"));
    const QList<SynthVoice> chinese = SystemVoices::chinese(all);
    ASSERT_FALSE(chinese.isEmpty());
    EXPECT_EQ(chinese.first().id, "espeak:sit/cmn") << "Mandarin leads";
    EXPECT_EQ(SystemVoices::forChinese(all, "en-US")->id, "espeak:sit/cmn");
    EXPECT_EQ(SystemVoices::forChinese(all, "yue-CN")->id, "espeak:sit/yue");
    for (const SynthVoice& v : chinese)
        EXPECT_TRUE(v.language.startsWith("zh")) << v.id.toStdString();
    ASSERT_FALSE(SystemVoices::japanese(all).isEmpty());
    // Every speech language the user can choose has a voice.
    const std::pair<const char*, const char*> languages[] = {
        {"en-US", "en-US"}, {"zh-CN", "zh-CN"},  {"zh-TW", "zh-CN"}, {"yue-CN", "zh-HK"}, {"ja-JP", "ja-JP"},
        {"ko-KR", "ko-KR"}, {"es-MX", "es-419"}, {"fr-FR", "fr-FR"}, {"de-DE", "de-DE"},  {"pt-BR", "pt-BR"},
    };
    for (const auto& [language, spoken] : languages) {
        const auto v = SystemVoices::forLanguage(all, language);
        ASSERT_TRUE(v) << language;
        EXPECT_TRUE(v->language.startsWith(spoken)) << language << " got " << v->language.toStdString();
    }
}

} // namespace
