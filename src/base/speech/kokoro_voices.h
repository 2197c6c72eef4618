#pragma once
// The neural voices: which exist, where their files lie and how they are shown. Kokoro voices
// are the ".bin" files beside a Kokoro model in the data home ("voices/kokoro" and, for
// Chinese, "voices/kokoro-zh"); the Qwen voices are a fixed list the helper serves. The app
// only reads these folders; the models are put there outside it.
#include <QString>
#include <QStringList>

namespace KokoroVoices {

// The model folders under a data home.
QString home(const QString& dataHome);
QString homeZh(const QString& dataHome);
// Kokoro counts as installed when "model.onnx" lies in the main folder.
bool installed(const QString& dataHome);

// The voice names in a model folder's "voices" sub-folder (".bin" files, case-sensitive, the
// extension dropped), in the listing's order; none for a missing folder.
QStringList names(const QString& modelFolder);
// English voices ("a…" and "b…"), "af_heart" first, then ascending.
QStringList voices(const QString& dataHome);
// Japanese voices ("j…"), ascending.
QStringList japaneseVoices(const QString& dataHome);
// Chinese voices ("z…"), ascending: those of the Chinese model when it is present and has any,
// else those beside the main model.
QStringList chineseVoices(const QString& dataHome);
// The same for the app's data home.
QStringList voices();
QStringList japaneseVoices();
QStringList chineseVoices();
bool installed();

const QStringList& qwenEnglish();
const QStringList& qwenChinese();

// "Heart, American female" for "af_heart", "Voice 1, Mandarin female" for "zf_001", the table's
// label for a Qwen voice; a name of another shape unchanged.
QString label(const QString& name);

// The voice every utterance starts with.
inline constexpr const char* defaultVoice = "af_heart";

} // namespace KokoroVoices
