/*
 * Checks the relay's message path in both directions, from framing up to sealed envelopes. On the
 * way in, frames are parsed, their chunks gathered under a sender-and-id key, and the completed
 * envelope is opened with a direction-dependent key and split into head and body. On the way out
 * the same steps run backwards: join, seal, then build a frame. The framing, reassembly and
 * seen-list tests use fixed inputs and need no keys. The envelope tests share one fixture holding
 * this machine's keys and talk to a fake phone that does the other side's work.
 */
#include "base/phone/broker_keys.h"
#include "base/phone/relay_envelope.h"
#include "base/phone/relay_frame.h"
#include "base/phone/relay_reassembly.h"
#include "base/phone/relay_seen.h"

#include "base/foundation/base64url.h"
#include "base/foundation/crypto.h"
#include "support/fake_phone.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

TEST(RelayFrame, ParsesTheHeaderAndChunkAndRefusesWhatDoesNotFit)
{
    const auto built = RelayFrame::build({{"to", "p"}, {"id", "i"}, {"seq", 0}, {"last", true}}, "chunk");
    ASSERT_TRUE(built);
    // The first two bytes give the header's length, high byte first. What remains after them and
    // the 5 bytes of "chunk" must be exactly the header.
    EXPECT_EQ(static_cast<unsigned char>((*built)[0]) * 256 + static_cast<unsigned char>((*built)[1]),
              built->size() - 2 - 5);
    EXPECT_FALSE(built->contains(' '));
    const auto parsed = RelayFrame::parse(*built);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->header.value("to").toString(), "p");
    EXPECT_EQ(parsed->chunk, "chunk");

    // The prefix promises 5 header bytes but only 4 follow. The literal is split because the hex
    // escape would otherwise swallow "abcd" as further digits, and the explicit size keeps the
    // leading zero byte.
    EXPECT_FALSE(RelayFrame::parse(QByteArray("\x00\x05"
                                              "abcd",
                                              6)));
    EXPECT_FALSE(RelayFrame::parse(QByteArray("\x00", 1)));
    // The length fits here, and "[]" is valid JSON, but a header has to be an object.
    EXPECT_FALSE(RelayFrame::parse(QByteArray("\x00\x02[]", 4)));
    EXPECT_FALSE(RelayFrame::parse(QByteArray("\x00\x03{x}", 5)));
    // The smallest frame accepted: an empty object and nothing after it. A missing chunk is an
    // empty chunk, not an error.
    const auto empty = RelayFrame::parse(QByteArray("\x00\x02{}", 4));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->chunk.isEmpty());
}

struct ReassemblyStep {
    qint64 seq;
    bool last;
    const char* chunk;
};

TEST(RelayReassembly, CompletesOnlyAnUnbrokenRunOfChunks)
{
    // A final chunk settles a message at once: it either completes or is dropped, with no waiting
    // for gaps. So after 0 and final 2, the entry is gone, and a late 1 merely starts a new one,
    // which is why that case ends with something held. An out-of-range number does different
    // things by kind: a non-final one is ignored and leaves the entry alone, a final one discards
    // it.
    const struct {
        const char* name;
        std::vector<ReassemblyStep> steps;
        std::optional<QByteArray> envelope; // after the last step
        bool held;                          // an entry is left over
    } cases[] = {
        {"one chunk", {{0, true, "abc"}}, QByteArray("abc"), false},
        {"out of order", {{1, false, "b"}, {0, false, "a"}, {2, true, "c"}}, QByteArray("abc"), false},
        {"a chunk missing", {{0, false, "a"}, {2, true, "c"}}, std::nullopt, false},
        {"the missing chunk later", {{0, false, "a"}, {2, true, "c"}, {1, false, "b"}}, std::nullopt, true},
        {"a chunk above the final",
         {{0, false, "a"}, {1, false, "b"}, {2, false, "c"}, {1, true, "B"}},
         std::nullopt,
         false},
        {"the later copy of a chunk", {{0, false, "a"}, {0, false, "A"}, {1, true, "b"}}, QByteArray("Ab"), false},
        {"a negative final", {{0, false, "a"}, {-1, true, "b"}}, std::nullopt, false},
        {"a chunk number past any message", {{0, false, "a"}, {1'000'000'000'000, false, "b"}}, std::nullopt, true},
        {"a final with a huge number", {{4'000'000'000, true, ""}}, std::nullopt, false},
        {"an empty final chunk", {{0, false, "ab"}, {1, true, ""}}, QByteArray("ab"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelayReassembly parts;
        std::optional<QByteArray> out;
        // Each call overwrites the result, so only what the last step returns is compared.
        for (const auto& s : c.steps)
            out = parts.feed("phone|m1", s.seq, s.last, s.chunk);
        EXPECT_EQ(out, c.envelope);
        EXPECT_EQ(parts.holds("phone|m1"), c.held);
    }
}

TEST(RelayReassembly, HoldsBoundedMessagesAndBytes)
{
    // At most 3 messages, 100 bytes in total, 60 bytes for one message, and chunk numbers below 8.
    RelayReassembly parts(RelayReassembly::Limits{3, 100, 60, 8});
    for (int i = 0; i < 5; ++i)
        parts.feed(QString("p|%1").arg(i), 0, false, "x");
    // Going over the count pushes out the oldest messages instead of refusing the new one.
    EXPECT_EQ(parts.messages(), 3);
    EXPECT_FALSE(parts.holds("p|0"));
    EXPECT_TRUE(parts.holds("p|4"));

    // One message past its own bound is dropped; the bytes held stay within theirs.
    EXPECT_FALSE(parts.feed("p|big", 0, false, QByteArray(61, 'b')));
    EXPECT_FALSE(parts.holds("p|big"));
    parts.feed("p|a", 0, false, QByteArray(50, 'a'));
    parts.feed("p|b", 0, false, QByteArray(50, 'b'));
    // The two 50-byte chunks fill the total exactly, so even a single leftover "x" would make 101
    // and has to be shed. The message just fed is spared, and can still be completed below.
    EXPECT_LE(parts.bytes(), 100);
    EXPECT_TRUE(parts.holds("p|b"));
    EXPECT_EQ(parts.feed("p|b", 1, true, "c"), QByteArray(50, 'b') + "c");

    // Chunk numbers beyond the bound never become entries of their own.
    for (qint64 seq = 8; seq < 20; ++seq)
        parts.feed("p|n", seq, false, "");
    // These chunks are empty, so the byte bounds would never stop them; only the bound on the
    // number does.
    EXPECT_FALSE(parts.holds("p|n"));
    parts.clear();
    EXPECT_EQ(parts.messages(), 0);
    EXPECT_EQ(parts.bytes(), 0);
}

TEST(RelaySeen, KeepsTheNewest4096AndShedsTheOldest1024)
{
    RelaySeen seen;
    for (int i = 0; i < 4096; ++i)
        seen.add(QString::number(i));
    EXPECT_EQ(seen.size(), 4096);
    seen.add("4096");
    // Shedding happens in a batch, and only once the limit is passed: the 4097th key removes 1024,
    // leaving 3073. Keys 0 to 1023 go, and the list stays in order of arrival.
    EXPECT_EQ(seen.size(), 3073);
    EXPECT_FALSE(seen.contains("1023"));
    EXPECT_TRUE(seen.contains("1024"));
    EXPECT_EQ(seen.keys().first(), "1024");
    EXPECT_EQ(seen.keys().last(), "4096");
}

struct RelayEnvelopeTest : ::testing::Test {
    BrokerKeys mac{*crypto::newPrivateKey(), *crypto::newPrivateKey()};

    // The phone's frames reassembled and opened as this machine does.
    std::optional<RelayEnvelope::Content> openFromPhone(const support::FakePhone& phone,
                                                        const support::FakePhone::Sealed& sealed,
                                                        RelayEnvelope::Ends ends = {})
    {
        // An empty self stands for the normal direction, this machine opening what the phone
        // sealed. Tests pass other ends to provoke a failure.
        if (ends.self.isEmpty())
            ends = {mac.id(), phone.id()};
        RelayReassembly parts;
        std::optional<QByteArray> envelope;
        for (const QByteArray& f : sealed.frames) {
            const auto frame = RelayFrame::parse(f);
            if (!frame)
                return std::nullopt;
            // The sender is part of the key, so equal ids from two senders would not mix their
            // chunks.
            const QString key = frame->header.value("from").toString() + "|" + frame->header.value("id").toString();
            envelope = parts.feed(key, frame->header.value("seq").toInteger(), frame->header.value("last").toBool(),
                                  frame->chunk);
        }
        if (!envelope)
            return std::nullopt;
        // The key comes from this machine's private key, the phone's public key and a salt for the
        // direction. The message id is also needed to open, so it must be the one used for
        // sealing.
        const auto key = RelayEnvelope::key(mac.box, phone.key(), *RelayEnvelope::openSalt(ends));
        const auto plain = key ? RelayEnvelope::open(*envelope, ends, *key, sealed.id) : std::nullopt;
        return plain ? RelayEnvelope::split(*plain) : std::nullopt;
    }
};

TEST_F(RelayEnvelopeTest, ThePhonesSealedRequestOpensHereAndOurAnswerOpensThere)
{
    support::FakePhone phone(mac.id(), mac.key());
    ASSERT_TRUE(phone.ok());
    QByteArray body(700'000, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    // The 700,000 body bytes alone fill seven chunks of 100,000; the head and the sealing overhead
    // spill into an eighth. The body's pattern runs through all 256 byte values, zero included.
    const auto sealed = phone.request({{"method", "POST"}, {"path", "/pippet/hello?x=1"}, {"chunk", 100'000}}, body);
    ASSERT_EQ(sealed.frames.size(), 8);
    const auto request = openFromPhone(phone, sealed);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->head.value("t").toString(), "req");
    EXPECT_EQ(request->head.value("method").toString(), "POST");
    EXPECT_EQ(request->head.value("path").toString(), "/pippet/hello?x=1");
    EXPECT_EQ(request->body, body);

    // The same id goes into the seal and the frame header, as the phone is handed nothing but the
    // frame. The request's own id travels inside the sealed head as "re".
    const QString id = base64url::encode(*crypto::randomBytes(16));
    const auto plain = RelayEnvelope::join({{"t", "res"}, {"re", sealed.id}, {"status", 200}}, "answer body");
    ASSERT_TRUE(plain);
    const RelayEnvelope::Ends ends{mac.id(), phone.id()};
    const auto key = RelayEnvelope::key(mac.box, phone.key(), *RelayEnvelope::sealSalt(ends));
    ASSERT_TRUE(key);
    const auto envelope = RelayEnvelope::seal(*plain, ends, *key, id);
    ASSERT_TRUE(envelope);
    // Sealing adds a fixed 28 bytes and no padding.
    EXPECT_EQ(envelope->size(), 12 + plain->size() + 16);
    const auto frame = RelayFrame::build({{"to", phone.id()}, {"id", id}, {"seq", 0}, {"last", true}}, *envelope);
    const QJsonObject answer = phone.open({*frame});
    EXPECT_EQ(answer.value("error").toString(), "");
    EXPECT_EQ(answer.value("head").toObject().value("re").toString(), sealed.id);
    EXPECT_EQ(QByteArray::fromBase64(answer.value("body").toString().toLatin1()), "answer body");
}

TEST_F(RelayEnvelopeTest, AnEnvelopeOpenedWithTheEndsSwappedOrATagBentFails)
{
    support::FakePhone phone(mac.id(), mac.key());
    ASSERT_TRUE(phone.ok());
    auto sealed = phone.request({{"method", "GET"}, {"path", "/pippet/hello"}});
    // Opening it untouched first shows that the failures below come from the changes alone.
    ASSERT_TRUE(openFromPhone(phone, sealed));
    // The salt and the associated data are ordered by direction: read as ours, they fail.
    EXPECT_FALSE(openFromPhone(phone, sealed, {phone.id(), mac.id()}));
    // Flipping the lowest bit of the very last byte leaves the frame header and chunk order
    // intact, so parsing and reassembly still succeed and the refusal comes from opening.
    QByteArray& last = sealed.frames.last();
    last[last.size() - 1] = static_cast<char>(last[last.size() - 1] ^ 1);
    EXPECT_FALSE(openFromPhone(phone, sealed));

    // Our answer sealed as if from the phone does not open there either.
    const QString id = base64url::encode(*crypto::randomBytes(16));
    const RelayEnvelope::Ends swapped{phone.id(), mac.id()};
    const auto key = RelayEnvelope::key(mac.box, phone.key(), *RelayEnvelope::sealSalt(swapped));
    // Deriving a key and sealing both work with swapped ends; the mismatch shows only when the
    // phone tries to open the result.
    ASSERT_TRUE(key);
    const auto envelope = RelayEnvelope::seal(*RelayEnvelope::join({{"t", "res"}}, {}), swapped, *key, id);
    ASSERT_TRUE(envelope);
    const auto frame = RelayFrame::build({{"to", phone.id()}, {"id", id}, {"seq", 0}, {"last", true}}, *envelope);
    EXPECT_TRUE(phone.open({*frame}).value("error").toString().startsWith("open failed"));
}

TEST(RelayEnvelope, SplitsTheHeadAndBodyAndRefusesShortPlaintexts)
{
    const auto plain = RelayEnvelope::join({{"t", "req"}}, "body");
    ASSERT_TRUE(plain);
    // The head {"t":"req"} is 11 bytes, written as a four-byte length with the high byte first.
    EXPECT_EQ(plain->left(4), QByteArray("\x00\x00\x00\x0b", 4));
    const auto content = RelayEnvelope::split(*plain);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->head.value("t").toString(), "req");
    EXPECT_EQ(content->body, "body");
    EXPECT_FALSE(RelayEnvelope::split("\x00\x00\x00"));
    // The length says 12 where 11 bytes follow, one too many.
    EXPECT_FALSE(RelayEnvelope::split(QByteArray("\x00\x00\x00\x0c{\"t\":\"req\"}", 15)));
    EXPECT_FALSE(RelayEnvelope::split(QByteArray("\x00\x00\x00\x02[]", 6)));
    // The largest length must not slip through as -1 or wrap round when the prefix size is added.
    EXPECT_FALSE(RelayEnvelope::split(QByteArray("\xff\xff\xff\xff{}", 6)));
    // The last argument is appended as raw bytes, after a label line and the host with its port.
    EXPECT_EQ(RelayEnvelope::loginProof("relay.example:8443", "\x01\x02"),
              QByteArray("pathwick-mac-login/1\nrelay.example:8443\n\x01\x02"));
    EXPECT_FALSE(RelayEnvelope::key(QByteArray(32, 'a'), "not base64!", "salt"));
    // Well-formed base64 is not enough: a public key one byte short of 32 yields no key.
    EXPECT_FALSE(RelayEnvelope::key(QByteArray(32, 'a'), base64url::encode(QByteArray(31, 'a')), "salt"));
}

} // namespace
