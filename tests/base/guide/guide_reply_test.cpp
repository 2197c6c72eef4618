// Reading the guide agent's replies: the line form and the object form, step kinds from "do"
// and from the wording, and the text a typing step types.
#include "base/guide/guide_step.h"
#include "base/guide/reply_parse.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// A parsed reply as one comparable text: "say|target|kind" per step, then "after|done".
QStringList rows(const std::optional<GuideReply>& r)
{
    // A failed parse needs a row of its own: a reply that parsed but holds no steps and no closing
    // text would read "after:|open".
    if (!r)
        return {QStringLiteral("nil")};
    QStringList out;
    for (const ReplyStep& s : r->steps)
        out << s.say + u'|' + (s.target ? QString::number(*s.target) : QStringLiteral("-")) + u'|'
                   + s.kind.value_or(QStringLiteral("-"));
    out << QStringLiteral("after:") + r->after + (r->done ? QStringLiteral("|done") : QStringLiteral("|open"));
    return out;
}

// One object per line with neither target nor kind, so stepsUpTo can give the expected rows with
// "-" in both places.
QString lines(int n)
{
    QString out;
    for (int i = 1; i <= n; ++i)
        out += QStringLiteral("{\"say\": \"Step %1\"}\n").arg(i);
    return out;
}

QStringList stepsUpTo(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Step %1|-|-").arg(i);
    return out;
}

} // namespace

TEST(GuideReply, ParsesTheLineFormAndTheObjectForm)
{
    struct Case {
        const char* name;
        QString reply;
        QStringList want;
    };
    // The line form goes first, and a line counts when it is a whole object by itself. In the
    // pretty-printed case the "Click A" line ends in a comma and fails, the "Click B" line parses,
    // and so the outer object with its "after" and "done" is never used. The object form gets its
    // turn when no line gives a step or a closing text, as when a say object is broken over two
    // lines; there a say with "done" true becomes the closing text instead of a step.
    const QList<Case> cases{
        {"three steps and a closing line",
         "{\"say\": \"Click File\", \"target\": 3, \"do\": \"click\"}\n"
         "{\"say\": \"Type: cats, then press Enter\", \"target\": 7, \"do\": \"type\"}\n"
         "{\"say\": \"Look at the list\", \"do\": \"see\"}\n"
         "{\"after\": \"The results show.\", \"done\": true}",
         {"Click File|3|click", "Type: cats, then press Enter|7|type", "Look at the list|-|see",
          "after:The results show.|done"}},
        {"blank lines, prose and a fence between steps",
         "Here you go:\n```json\n\n  {\"say\": \"Click A\"}\t\n\nnot json {\n```\n{\"say\": \"Click B\"}\n",
         {"Click A|-|-", "Click B|-|-", "after:|open"}},
        {"twelve steps give the first nine", lines(12), stepsUpTo(9) << "after:|open"},
        {"the closing line may come first, and the later of two counts",
         "{\"after\": \"first\", \"done\": true}\n{\"say\": \"Click A\"}\n{\"after\": \"second\"}",
         {"Click A|-|-", "after:second|open"}},
        {"only a closing line with after",
         "{\"after\": \"Nothing to do.\", \"done\": true}",
         {"after:Nothing to do.|done"}},
        {"only a closing line without after goes to the object form", "{\"done\": true}", {"nil"}},
        {"a pretty-printed object",
         "Sure:\n{\n  \"steps\": [\n    {\"say\": \"Click A\", \"target\": 1},\n"
         "    {\"say\": \"Click B\", \"do\": \"click\"}\n  ],\n  \"after\": \"Saved.\",\n  \"done\": true\n}",
         // The last step's line is an object of its own: the line form takes it alone.
         {"Click B|-|click", "after:|open"}},
        {"one object with a steps array",
         "{\"steps\": [{\"say\": \"Click A\", \"target\": 2.0}, {\"nosay\": 1}], \"after\": \"Then save.\", "
         "\"done\": true}",
         {"Click A|2|-", "after:Then save.|done"}},
        {"braces the wrong way round", "} and then {", {"nil"}},
        {"no object at all", "I can't see a window.", {"nil"}},
        {"one say object in the object form, done",
         "The answer:\n{\"say\": \"All set\",\n \"done\": true}",
         {"after:All set|done"}},
        {"one say object in the object form, not done, keeps no kind",
         "The answer:\n{\"say\": \"Click Save\",\n \"target\": 4, \"do\": \"click\"}",
         {"Click Save|4|-", "after:|open"}},
        {"targets: a string, a fraction and null are absent; 3.0 is 3",
         "{\"say\": \"A\", \"target\": \"3\"}\n{\"say\": \"B\", \"target\": 3.5}\n{\"say\": \"C\", \"target\": "
         "null}\n{\"say\": \"D\", \"target\": 3.0}",
         {"A|-|-", "B|-|-", "C|-|-", "D|3|-", "after:|open"}},
        {"a say that is not a string is neither step nor closing line",
         "{\"say\": 5, \"after\": \"no\"}\n{\"say\": \"A\"}",
         {"A|-|-", "after:|open"}},
    };
    // Rows are compared whole, so a step too many, a changed order or a lost closing text fails
    // the case just as a wrong field does.
    for (const Case& c : cases)
        EXPECT_EQ(rows(Guide::parse(c.reply)), c.want) << c.name;
}

TEST(GuideReply, AStepsKindComesFromDoOrFromItsWording)
{
    using K = GuideStep::Kind;
    struct Case {
        const char* say;
        std::optional<QString> given;
        K kind;
        bool thenEnter;
    };
    // A known "do" word beats the wording: "Press Enter to send" given as click is a click. An
    // unknown one, such as "Type" with a capital, falls back to the wording. Without a "do",
    // "Enter" alone is the key, but "Enter your phone number" is typing; "See the chart" is a
    // click, as no wording here leads to see. The thenEnter flag is set on typing steps alone,
    // when the text also mentions enter.
    const QList<Case> cases{
        {"Press Enter to send", std::nullopt, K::enter, false},
        {"Press Enter to send", QStringLiteral("click"), K::click, false},
        {"Press Enter to send", QStringLiteral("type"), K::type, true},
        {"  hit enter", std::nullopt, K::enter, false},
        {"Enter", std::nullopt, K::enter, false},
        {"Hit return", std::nullopt, K::click, false},
        {"Type: weekly report, then press Enter", std::nullopt, K::type, true},
        {"Enter your phone number", std::nullopt, K::type, false},
        {"Paste the link and enter", std::nullopt, K::type, true},
        {"Click Save", QStringLiteral("Type"), K::click, false},
        {"Look at the chart", QStringLiteral("see"), K::see, false},
        {"See the chart", std::nullopt, K::click, false},
        {"Click OK", QStringLiteral("enter"), K::enter, false},
    };
    for (const Case& c : cases) {
        // Both results come from one call, because the same mention of Enter is either the step
        // itself or the end of a typing step, depending on the kind chosen.
        const GuideStep::KindRule r = GuideStep::kindFor(QString::fromUtf8(c.say), c.given);
        EXPECT_EQ(r.kind, c.kind) << c.say;
        EXPECT_EQ(r.thenEnter, c.thenEnter) << c.say;
    }
}

TEST(GuideReply, ATypingStepsValueIsTheTextItTypes)
{
    struct Case {
        QString say;
        std::optional<QString> value;
    };
    // The value is what follows the verb's colon, with a closing "then press Enter" or a "into the
    // title field" phrase cut off and a pair of quotes removed. The first colon ends the verb, so
    // "Enter: 10:30" keeps "10:30". No colon, an unlisted verb such as "Write" or blank text gives
    // no value. A place name of 41 letters is too long to be taken for a field, so the phrase
    // stays in the text, and a lone quote mark has no partner and stays too.
    const QList<Case> cases{
        {"Type: weekly report, then press Enter", QStringLiteral("weekly report")},
        {"Type: \"Quarterly plan\" into the title field", QStringLiteral("Quarterly plan")},
        {"Type: \u201CQuarterly plan\u201D", QStringLiteral("Quarterly plan")},
        {"Type: 'it' and press return.", QStringLiteral("it")},
        {"Enter: 10:30", QStringLiteral("10:30")},
        {"Type weekly report", std::nullopt},
        {"Write: hello", std::nullopt},
        {"Type: notes in the Name box", QStringLiteral("notes")},
        {"Type: notes in the " + QString(41, u'n') + " box", "notes in the " + QString(41, u'n') + " box"},
        {"Paste:   ", std::nullopt},
        {"Type: \"", QStringLiteral("\"")},
        {"Type: MiXeD Case", QStringLiteral("MiXeD Case")},
    };
    for (const Case& c : cases) {
        GuideStep step;
        step.say = c.say;
        step.kind = GuideStep::Kind::type;
        EXPECT_EQ(step.value(), c.value) << qPrintable(c.say);
        // The same wording is tried again as a click: the kind decides first, so even a perfect
        // "Type: ..." text gives no value there.
        step.kind = GuideStep::Kind::click;
        EXPECT_EQ(step.value(), std::nullopt) << "only typing steps type: " << qPrintable(c.say);
    }
}
