// The running app's makers: what the wiring installed makes each value afresh, and a value asked
// for with nothing installed stops the process, naming what was missing.
#include "base/foundation/wired.h"

#include <QString>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct Made {
    int n = 0;
};
// Never installed anywhere.
struct Unwired {
    int n = 0;
};

} // namespace

TEST(Wired, TheInstalledMakerMakesEachValueAfresh)
{
    int calls = 0;
    wired::maker<Made>() = [&calls] { return Made{++calls}; };
    EXPECT_EQ(wired::make<Made>("Made").n, 1);
    EXPECT_EQ(wired::make<Made>("Made").n, 2);
    // Another type keeps its own slot.
    EXPECT_FALSE(wired::maker<Unwired>());
    wired::maker<Made>() = {};
}

TEST(Wired, AValueNothingInstalledStopsTheProcessSayingWhichItWas)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(wired::make<Unwired>("Unwired::Deps"),
                 "wiring: Unwired::Deps is made by the app's wiring, and none was installed");
}

TEST(Wired, TheLineNamingTheMissingMakerGoesToTheInstalledLogFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            wired::log() = [](const QString& line) { std::fprintf(stderr, "logged <%s>\n", qPrintable(line)); };
            wired::make<Unwired>("Unwired::Deps");
        },
        "logged <wiring: Unwired::Deps is made by the app's wiring, and none was installed>");
}
