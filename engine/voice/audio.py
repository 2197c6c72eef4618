#!/usr/bin/env python3
# /// script
# requires-python = ">=3.9"
# dependencies = []
# ///
"""The audio helper of the Telegram bridge: voice notes in both directions.

    audio.py voice-note <out.ogg> <in1> [<in2> ...]   the rendered speech files, joined in order,
                                                     as one OGG/Opus voice note
    audio.py to-wav <in> <out.wav>                   a note's sound (an OGG/OGA/OPUS voice note, or
                                                     the sound of a video note) as 16 kHz mono WAV

It converts with ffmpeg, or with opus-tools where ffmpeg is missing (voice notes only then).
Exit status 0 means the output file is written whole; on any failure nothing is left at the
output path. It never reads its standard input, and the app sends its output nowhere.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

# Telegram plays voice notes as mono Opus at 48 kHz; speech needs no more than this rate.
OPUS_RATE = 48000
OPUS_BITRATE_K = 32
# What the app's recogniser reads.
WAV_RATE = 16000


def run(args):
    """True when the tool exits with status 0; its chatter goes nowhere."""
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return False
    return done.returncode == 0


def file_arg(path):
    # ffmpeg reads "name:" as a protocol and "-" as a pipe; the file protocol takes any path as it is.
    return "file:" + os.path.abspath(path)


def written(out, make):
    """Runs make(tmp) into a scratch file beside `out` and moves it into place only on success,
    so a failed or interrupted conversion never leaves a partial file under the expected name."""
    folder = os.path.dirname(os.path.abspath(out))
    suffix = os.path.splitext(out)[1]
    fd, tmp = tempfile.mkstemp(prefix=".zephle-audio-", suffix=suffix, dir=folder)
    os.close(fd)
    try:
        if make(tmp) and os.path.getsize(tmp) > 0:
            os.replace(tmp, out)
            return True
        return False
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


def ffmpeg_voice_note(inputs, tmp):
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        return None
    args = [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
    for path in inputs:
        args += ["-i", file_arg(path)]
    # Each piece brought to one rate and layout first: the voices render at different rates.
    graph = "".join(
        "[%d:a]aresample=%d,aformat=sample_fmts=fltp:channel_layouts=mono[a%d];" % (i, OPUS_RATE, i)
        for i in range(len(inputs))
    )
    graph += "".join("[a%d]" % i for i in range(len(inputs)))
    graph += "concat=n=%d:v=0:a=1[out]" % len(inputs)
    args += ["-filter_complex", graph, "-map", "[out]", "-c:a", "libopus", "-b:a", "%dk" % OPUS_BITRATE_K]
    args += ["-application", "voip", "-f", "ogg", file_arg(tmp)]
    return run(args)


def ffmpeg_to_wav(source, tmp):
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        return None
    return run(
        [ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", file_arg(source), "-vn",
         "-ac", "1", "-ar", str(WAV_RATE), "-c:a", "pcm_s16le", "-f", "wav", file_arg(tmp)]
    )


def joined_wav(inputs, target):
    """The pieces as one WAV file, without a converter: they must share rate, width and channels."""
    params = None
    frames = []
    for path in inputs:
        with wave.open(path, "rb") as w:
            p = (w.getnchannels(), w.getsampwidth(), w.getframerate())
            if params is not None and p != params:
                return False
            params = p
            frames.append(w.readframes(w.getnframes()))
    with wave.open(target, "wb") as out:
        out.setnchannels(params[0])
        out.setsampwidth(params[1])
        out.setframerate(params[2])
        for chunk in frames:
            out.writeframes(chunk)
    return True


def opus_tools_voice_note(inputs, tmp):
    opusenc = shutil.which("opusenc")
    if not opusenc:
        return None
    fd, joined = tempfile.mkstemp(prefix=".zephle-audio-", suffix=".wav", dir=os.path.dirname(tmp))
    os.close(fd)
    try:
        if not joined_wav(inputs, joined):
            return False
        return run([opusenc, "--quiet", "--bitrate", str(OPUS_BITRATE_K), "--downmix-mono", joined, tmp])
    except (OSError, wave.Error, EOFError):
        return False
    finally:
        os.remove(joined)


def opus_tools_to_wav(source, tmp):
    opusdec = shutil.which("opusdec")
    if not opusdec:
        return None
    return run([opusdec, "--quiet", "--rate", str(WAV_RATE), "--force-wav", source, tmp])


def first_tool(makers, *args):
    for make in makers:
        done = make(*args)
        if done is not None:
            return done
    return False


def voice_note(out, inputs):
    if not all(os.path.isfile(path) for path in inputs):
        return 1
    ok = written(out, lambda tmp: first_tool((ffmpeg_voice_note, opus_tools_voice_note), inputs, tmp))
    return 0 if ok else 1


def to_wav(source, out):
    if not os.path.isfile(source):
        return 1
    ok = written(out, lambda tmp: first_tool((ffmpeg_to_wav, opus_tools_to_wav), source, tmp))
    return 0 if ok else 1


def main(argv):
    # Voice notes are the owner's words: what is written here is theirs alone.
    os.umask(0o077)
    if len(argv) >= 3 and argv[0] == "voice-note":
        return voice_note(argv[1], argv[2:])
    if len(argv) == 3 and argv[0] == "to-wav":
        return to_wav(argv[1], argv[2])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
