// The neural voice catalogue over small data homes made by the test.
#include "base/speech/kokoro_voices.h"

#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how the voice catalogue is read from file names under a data home, and how voice ids turn
// into labels. For the listing, lay() touches the files of a case in a fresh temporary directory
// and the queries then run on that directory, so no case sees another's files. The labels need no
// files, since they are made from the id alone.
void lay(const QString& home, const QStringList& files)
{
    for (const QString& f : files)
        support::touch(home + "/" + f);
}

// The first letter of a file name picks its list: a and b for voices(), j for Japanese, z for
// Chinese. In the case of the main model, em_alex, notes.txt and af_sky.BIN land in no list, so
// other letters and other endings, even in capitals, are left out. af_heart is moved to the front
// and the rest are in name order.
TEST(KokoroVoices, ListsFromTheFolders)
{
    struct Case {
        const char* name;
        QStringList files;
        QStringList voices, japanese, chinese;
        bool installed;
    } cases[] = {
        {"no folders", {}, {}, {}, {}, false},
        {"main model with voices",
         {"voices/kokoro/model.onnx", "voices/kokoro/voices/bm_george.bin", "voices/kokoro/voices/af_heart.bin",
          "voices/kokoro/voices/af_bella.bin", "voices/kokoro/voices/jf_alpha.bin", "voices/kokoro/voices/jm_kumo.bin",
          "voices/kokoro/voices/zf_002.bin", "voices/kokoro/voices/af_sky.BIN", "voices/kokoro/voices/notes.txt",
          "voices/kokoro/voices/em_alex.bin"},
         {"af_heart", "af_bella", "bm_george"},
         {"jf_alpha", "jm_kumo"},
         {"zf_002"},
         true},
        {"without af_heart, plain order",
         {"voices/kokoro/model.onnx", "voices/kokoro/voices/bf_emma.bin", "voices/kokoro/voices/af_bella.bin"},
         {"af_bella", "bf_emma"},
         {},
         {},
         true},
        {"only the Chinese model",
         {"voices/kokoro-zh/model.onnx", "voices/kokoro-zh/voices/zf_001.bin", "voices/kokoro-zh/voices/zm_010.bin",
          "voices/kokoro-zh/voices/af_maple.bin"},
         {},
         {},
         {"zf_001", "zm_010"},
         false},
        {"a Chinese model without voices falls back",
         {"voices/kokoro/voices/zf_003.bin", "voices/kokoro-zh/model.onnx"},
         {},
         {},
         {"zf_003"},
         false},
        {"Chinese voices without their model are not used",
         {"voices/kokoro/voices/zf_003.bin", "voices/kokoro-zh/voices/zf_001.bin"},
         {},
         {},
         {"zf_003"},
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        lay(dir.path(), c.files);
        EXPECT_EQ(KokoroVoices::voices(dir.path()), c.voices) << c.name;
        EXPECT_EQ(KokoroVoices::japaneseVoices(dir.path()), c.japanese) << c.name;
        // Chinese voices come from the kokoro-zh folder only when it holds both its model and
        // voices; otherwise the z voices of the main folder are listed.
        EXPECT_EQ(KokoroVoices::chineseVoices(dir.path()), c.chinese) << c.name;
        // Follows the main model: a Chinese model alone leaves this false.
        EXPECT_EQ(KokoroVoices::installed(dir.path()), c.installed) << c.name;
    }
}

// An id is two letters, an underscore and a name. zm_010 gives Mandarin, male and "Voice 10", a
// number losing its leading zeros. An id of another shape, or with nothing after the underscore,
// comes back unchanged. A qwen name that is not known, such as "new voice", is capitalised but
// gets no language.
TEST(KokoroVoices, Labels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"af_heart", "Heart, American female"},
        {"bm_george", "George, British male"},
        {"jf_alpha", "Alpha, Japanese female"},
        {"zf_001", "Voice 1, Mandarin female"},
        {"zm_010", "Voice 10, Mandarin male"},
        {"xm_santa", "Santa, American male"},
        {"af_sky_blue", "Sky_blue, American female"},
        {"qwen:uncle_fu", "Uncle Fu, Mandarin male"},
        {"qwen:ryan", "Ryan, English male"},
        {"qwen:new voice", "New Voice"},
        {"heart", "heart"},
        {"a_heart", "a_heart"},
        {"abc_heart", "abc_heart"},
        {"af_", "af_"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(KokoroVoices::label(name), label) << name;
    EXPECT_EQ(KokoroVoices::qwenEnglish(), (QStringList{"qwen:ryan", "qwen:aiden"}));
    EXPECT_EQ(KokoroVoices::qwenChinese().size(), 5);
    EXPECT_EQ(KokoroVoices::qwenChinese().first(), "qwen:vivian");
}

} // namespace
