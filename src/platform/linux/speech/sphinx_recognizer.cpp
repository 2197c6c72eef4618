/*
 * Turns recorded samples into English text with a pocketsphinx decoder. load() or the first
 * recognise() builds the decoder through loadLocked(), and it is then reused until destruction.
 * lock_ is held through loading and through a whole recognition, because the single decoder
 * carries the state of one utterance at a time. Within an utterance the order is start, process,
 * end, and only then the hypothesis and its probability.
 */
#include "platform/linux/speech/sphinx_recognizer.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

extern "C" {
#include <pocketsphinx.h>
}

namespace platform::lnx {

namespace {
ps_decoder_t* decoderOf(void* p) { return static_cast<ps_decoder_t*>(p); }
} // namespace

SphinxRecognizer::SphinxRecognizer(QString modelRoot) : root_(std::move(modelRoot)) {}

SphinxRecognizer::~SphinxRecognizer()
{
    // The decoder holds its own reference to the settings, so the one kept here is released
    // separately. Both pointers are null if no load succeeded.
    if (decoder_)
        ps_free(decoderOf(decoder_));
    if (config_)
        cmd_ln_free_r(static_cast<cmd_ln_t*>(config_));
}

// Looks only for the files, so a true answer does not promise that the model loads. It needs no
// lock, as it touches nothing but root_.
bool SphinxRecognizer::available() const
{
    return QFileInfo(root_ + QStringLiteral("/en-us/mdef")).isFile()
           && QFileInfo(root_ + QStringLiteral("/en-us.lm.bin")).isFile()
           && QFileInfo(root_ + QStringLiteral("/cmudict-en-us.dict")).isFile();
}

bool SphinxRecognizer::loaded() const
{
    QMutexLocker locker(&lock_);
    return decoder_ != nullptr;
}

bool SphinxRecognizer::load(QString* error)
{
    QMutexLocker locker(&lock_);
    return loadLocked(error);
}

// The members are set only once both objects exist, so after a failure they stay null and the next
// call tries again.
bool SphinxRecognizer::loadLocked(QString* error)
{
    if (decoder_)
        return true;
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!available())
        return fail(QStringLiteral("the English speech model is not installed (") + root_ + QStringLiteral(")"));
    const QByteArray hmm = (root_ + QStringLiteral("/en-us")).toLocal8Bit();
    const QByteArray lm = (root_ + QStringLiteral("/en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = (root_ + QStringLiteral("/cmudict-en-us.dict")).toLocal8Bit();
    // The decoder's own chatter goes nowhere; failures come back through the calls.
    cmd_ln_t* config
        = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                      dict.constData(), "-logfn", "/dev/null", "-bestpath", "yes", static_cast<char*>(nullptr));
    if (!config)
        return fail(QStringLiteral("the recogniser's settings were refused"));
    ps_decoder_t* ps = ps_init(config);
    if (!ps) {
        // Not yet stored in config_, so the destructor would not release it.
        cmd_ln_free_r(config);
        return fail(QStringLiteral("the English speech model could not be loaded"));
    }
    config_ = config;
    decoder_ = ps;
    return true;
}

// No value means a failure, with the reason in `error`; an empty Recognition means that nothing
// was heard.
std::optional<Recognition> SphinxRecognizer::recognise(const QVector<float>& samples, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<Recognition> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QMutexLocker locker(&lock_);
    // Calls loadLocked() because load() would take lock_ a second time and deadlock.
    if (!loadLocked(error))
        return std::nullopt;
    // Nothing recorded is nothing heard; the decoder is not asked.
    if (samples.isEmpty())
        return Recognition{};
    ps_decoder_t* ps = decoderOf(decoder_);
    QVector<int16> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float f) {
        // NaN and infinities become silence, and anything beyond full scale is clipped before the
        // conversion, which could otherwise overflow: 0.5 gives 16384, 1.5 gives 32767 and -1.0
        // gives -32767.
        const float v = std::isfinite(f) ? std::clamp(f, -1.0F, 1.0F) : 0.0F;
        return int16(std::lround(v * 32767.0F));
    });
    if (ps_start_utt(ps) < 0)
        return fail(QStringLiteral("the recogniser could not start"));
    // The last two arguments ask for the search to run now and say that this is the complete
    // utterance.
    if (ps_process_raw(ps, pcm.constData(), size_t(pcm.size()), FALSE, TRUE) < 0) {
        // Closes the utterance, since the kept decoder cannot start another while one is open.
        ps_end_utt(ps);
        return fail(QStringLiteral("the recogniser could not read the audio"));
    }
    if (ps_end_utt(ps) < 0)
        return fail(QStringLiteral("the recogniser could not finish"));
    Recognition out;
    int32 score = 0;
    // A null hypothesis leaves the text empty, which is still a successful result.
    if (const char* hyp = ps_get_hyp(ps, &score))
        out.text = QString::fromUtf8(hyp);
    if (!out.text.isEmpty()) {
        // The decoder counts in its own log base, so the value is converted to natural logarithms:
        // about -0.69 is a probability of one half. It is held at 0 or below, as a probability
        // cannot exceed 1.
        const double ln = logmath_log_to_ln(ps_get_logmath(ps), ps_get_prob(ps));
        out.logPosterior = std::isfinite(ln) ? std::min(ln, 0.0) : 0.0;
    }
    return out;
}

} // namespace platform::lnx
