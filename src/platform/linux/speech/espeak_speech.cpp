/*
 * Lists espeak-ng's voices and renders text with them, delivering the samples to a caller's sink.
 * The constructor starts the library and fills the voice list once; render() accepts only ids from
 * that list. Because the library calls back a plain function, render() leaves the sink in the
 * file-wide `target`, which received() reads while synthesis runs. Starting the library, choosing
 * a voice and synthesising all happen under engineLock(), shared by every instance.
 */
#include "platform/linux/speech/espeak_speech.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <espeak-ng/speak_lib.h>

namespace platform::lnx {

namespace {
// A static inside a function is made on first use, so the lock exists even if another file's
// static initialiser needs it.
QMutex& engineLock()
{
    static QMutex lock;
    return lock;
}

// What the synthesis callback hands the samples to; set only while the lock is held.
struct Target {
    const std::function<bool(const PcmChunk&)>* sink = nullptr;
    int rate = 0;
    bool stopped = false;
};
Target target;

// Called by espeak for each piece of audio: 1 tells it to stop, 0 to go on. A call without samples
// is not passed to the sink. Once the sink has returned false, `stopped` keeps it from being
// called again.
int received(short* wav, int count, espeak_EVENT*)
{
    if (!target.sink || target.stopped)
        return 1;
    if (wav && count > 0 && !(*target.sink)({target.rate, wav, count})) {
        target.stopped = true;
        return 1;
    }
    return 0;
}
} // namespace

// Named tags are looked up first, then a two-letter second part is put in upper case: "ja" gives
// "ja-JP", "en-gb" gives "en-GB", and "es-419" stays as it is.
QString EspeakSpeech::localeOf(const QString& tag)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("cmn"), QStringLiteral("zh-CN")}, {QStringLiteral("yue"), QStringLiteral("zh-HK")},
        {QStringLiteral("ja"), QStringLiteral("ja-JP")},  {QStringLiteral("ko"), QStringLiteral("ko-KR")},
        {QStringLiteral("de"), QStringLiteral("de-DE")},  {QStringLiteral("es"), QStringLiteral("es-ES")},
        {QStringLiteral("pt"), QStringLiteral("pt-PT")},  {QStringLiteral("it"), QStringLiteral("it-IT")},
    };
    const QString lower = tag.toLower();
    if (auto it = named.find(lower); it != named.end())
        return *it;
    QStringList parts = lower.split(QLatin1Char('-'));
    if (parts.size() >= 2 && parts[1].size() == 2)
        parts[1] = parts[1].toUpper();
    return parts.join(QLatin1Char('-'));
}

EspeakSpeech::EspeakSpeech()
{
    QMutexLocker locker(&engineLock());
    // Gives the sample rate, or a negative error. Synchronous mode plays nothing and hands the
    // samples to the callback.
    rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    ready_ = rate_ > 0;
    if (!ready_)
        return;
    espeak_SetSynthCallback(received);
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (int i = 0; list && list[i]; ++i) {
        const espeak_VOICE* v = list[i];
        if (!v->identifier || !v->languages || !v->name)
            continue;
        const QString id = QString::fromUtf8(v->identifier);
        if (id.startsWith(QLatin1String("mb/")))
            continue; // mbrola voices need databases of their own
        // The languages field is a priority byte, then the tag, for each language it speaks.
        const QString tag = QString::fromUtf8(v->languages + 1);
        // Only the first language is read, since the conversion stops at the zero that ends its
        // tag. The "espeak:" prefix is what render() strips again.
        voices_.append({QStringLiteral("espeak:") + id, QString::fromUtf8(v->name).trimmed(), localeOf(tag), 1, false});
    }
}

QList<SynthVoice> EspeakSpeech::voices() const { return voices_; }

bool EspeakSpeech::render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink)
{
    if (!ready_ || !voiceId.startsWith(QLatin1String("espeak:")))
        return false;
    const QString id = voiceId.mid(7);
    bool known = false;
    for (const SynthVoice& v : voices_)
        known = known || v.id == voiceId;
    if (!known)
        return false;
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return true;
    // Held until `target` is cleared, as the chosen voice and `target` are both global. The sink
    // runs under this lock, so it must not call render() itself.
    QMutexLocker locker(&engineLock());
    if (espeak_SetVoiceByName(id.toUtf8().constData()) != EE_OK)
        return false;
    target = {&sink, rate_, false};
    // The size counts the terminating zero. In synchronous mode the callbacks are done when this
    // returns, so the pointer to `sink` stays valid throughout.
    const espeak_ERROR e = espeak_Synth(utf8.constData(), size_t(utf8.size() + 1), 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, nullptr);
    target = {};
    return e == EE_OK;
}

} // namespace platform::lnx
