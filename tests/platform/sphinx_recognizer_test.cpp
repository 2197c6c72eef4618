// The system's English recogniser: its model loads when asked, once, and a missing model says so.
#include "platform/linux/speech/sphinx_recognizer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::lnx::SphinxRecognizer;

TEST(SphinxRecognizer, LoadsItsModelWhenAskedAndKeepsIt)
{
    SphinxRecognizer recognizer;
    ASSERT_TRUE(recognizer.available()) << "the pocketsphinx-en-us package is installed here";
    // Checked before the first load, so it also shows that available() did not load the model.
    EXPECT_FALSE(recognizer.loaded()) << "nothing is loaded by making it";
    QString error;
    EXPECT_TRUE(recognizer.load(&error)) << error.toStdString();
    EXPECT_TRUE(recognizer.loaded());
    EXPECT_TRUE(recognizer.load(&error)) << "a second load keeps the decoder";
    // Silence must still give a value, because an empty optional stands for failure, as in the
    // missing-model case below.
    const std::optional<platform::Recognition> silence = recognizer.recognise(QVector<float>(8000, 0.0F), &error);
    EXPECT_TRUE(silence.has_value()) << error.toStdString();
}

TEST(SphinxRecognizer, AMissingModelIsSaid)
{
    QTemporaryDir dir;
    // The new temporary directory is empty, so there is no model to find at this path.
    SphinxRecognizer recognizer(dir.path());
    EXPECT_FALSE(recognizer.available());
    QString error;
    EXPECT_FALSE(recognizer.load(&error));
    EXPECT_EQ(error, "the English speech model is not installed (" + dir.path() + ")");
    EXPECT_FALSE(recognizer.loaded());
    // Without a model even real input gives an empty optional, so callers need not check loaded()
    // to notice the failure.
    EXPECT_FALSE(recognizer.recognise({0.1F}, &error).has_value());
}

} // namespace
