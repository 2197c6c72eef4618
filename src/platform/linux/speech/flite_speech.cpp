/*
 * Renders English text through flite's linked-in voices. A fixed table ties each public voice id
 * to the function that registers the voice; voices() lists the table in order, and render() looks
 * up the id, loads the voice when it is first needed, synthesises the whole text and then feeds
 * the sink in slices. flite_init() in the constructor has to come before any of this.
 */
#include "platform/linux/speech/flite_speech.h"

#include <QMutexLocker>

extern "C" {
#include <flite/flite.h>
// Declared by hand with C linkage, as the voice libraries export these functions but flite.h does
// not declare them.
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
cst_voice* register_cmu_us_kal(const char* voxdir);
cst_voice* register_cmu_time_awb(const char* voxdir);
}

namespace platform::lnx {

namespace {
struct Entry {
    const char* name;
    cst_voice* (*registerVoice)(const char*);
    SynthVoice voice;
};

const QList<Entry>& table()
{
    // The order here is the order the voices are offered in. The first field is the key loaded()
    // caches under, and the id inside the voice is what render() compares.
    static const QList<Entry> entries{
        {"cmu_us_slt", register_cmu_us_slt, {"flite:cmu_us_slt", "SLT", "en-US", 2, false, false}},
        {"cmu_us_rms", register_cmu_us_rms, {"flite:cmu_us_rms", "RMS", "en-US", 1, false, false}},
        {"cmu_us_awb", register_cmu_us_awb, {"flite:cmu_us_awb", "AWB", "en-GB", 1, false, false}},
        {"cmu_us_kal16", register_cmu_us_kal16, {"flite:cmu_us_kal16", "KAL16", "en-US", 1, false, false}},
        {"cmu_us_kal", register_cmu_us_kal, {"flite:cmu_us_kal", "KAL", "en-US", 1, false, false}},
        {"cmu_time_awb", register_cmu_time_awb, {"flite:cmu_time_awb", "AWB Time", "en-GB", 1, true, false}},
    };
    return entries;
}

// Each voice is registered once, on first use: loading one costs a few milliseconds.
cst_voice* loaded(const Entry& e)
{
    static QHash<QString, cst_voice*> voices;
    auto it = voices.find(QLatin1String(e.name));
    if (it != voices.end())
        return *it;
    // The result is cached even when it is null, so a voice that failed to register is not tried
    // again.
    cst_voice* v = e.registerVoice(nullptr);
    voices.insert(QLatin1String(e.name), v);
    return v;
}
} // namespace

FliteSpeech::FliteSpeech() { flite_init(); }

QList<SynthVoice> FliteSpeech::voices() const
{
    QList<SynthVoice> out;
    for (const Entry& e : table())
        out.append(e.voice);
    return out;
}

bool FliteSpeech::render(const QString& text, const QString& voiceId, const std::function<bool(const PcmChunk&)>& sink)
{
    const Entry* entry = nullptr;
    // The pointer into the table stays valid, since the table is a static that is never changed.
    for (const Entry& e : table())
        if (e.voice.id == voiceId)
            entry = &e;
    if (!entry)
        return false;
    const QByteArray utf8 = text.trimmed().toUtf8();
    // Blank text succeeds without the sink being called.
    if (utf8.isEmpty())
        return true;
    QMutexLocker locker(&lock_);
    cst_voice* voice = loaded(*entry);
    if (!voice)
        return false;
    cst_wave* wave = flite_text_to_wave(utf8.constData(), voice);
    if (!wave)
        return false;
    // Handed over in slices, so a stop is heard within a tenth of a second of audio.
    const int rate = wave->sample_rate;
    // At 16000 Hz a slice is 1600 samples, so 4000 samples go out as 1600, 1600 and 800. The
    // minimum of 1 keeps the loop moving should the rate be under 10.
    const int slice = std::max(1, rate / 10);
    bool more = true;
    for (int at = 0; more && at < wave->num_samples; at += slice)
        more = sink({rate, wave->samples + at, std::min(slice, wave->num_samples - at)});
    // The slices point into this wave, so a sink that needs the samples later must copy them. A
    // stop by the sink still counts as success.
    delete_wave(wave);
    return true;
}

} // namespace platform::lnx
