// Model and effort labels and the model picker's rows.
#include "base/mission_editor/model_choices.h"
#include "base/models/model_catalogue.h"

#include <gtest/gtest.h>

namespace {

using Option = ModelChoices::Option;

// Builds a context that does not depend on the running app. The formatter only puts "pretty:" in
// front of the id, so an expected label shows whether it came from the formatter, the known list
// or the alias names.
ModelChoices::Context context(std::optional<QString> setting, QList<Option> known = {})
{
    return {std::move(setting), std::move(known), [](const QString& id) { return "pretty:" + id; }};
}

TEST(ModelChoices, Labels)
{
    const QList<Option> known{{"sonnet", "Sonnet 4.5"}, {"claude-opus-4-1", "Opus 4.1 (known)"}};
    struct Case {
        std::optional<QString> setting;
        std::optional<QString> id;
        QString label;
    };
    // A missing or empty id stands for the setting, and without a setting for the general default.
    // The id is then looked up in the known list, next among the aliases, and then goes to the
    // formatter if it is a full "claude-" id. "mystery" fits none of these and comes back
    // unchanged.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Claude Code's default"},
        {std::nullopt, QString(), "Claude Code's default"},
        {QString("opus"), std::nullopt, "Opus"},      // alias of the setting
        {QString("sonnet"), QString(), "Sonnet 4.5"}, // known entry first
        {QString("claude-haiku-4-5"), std::nullopt, "pretty:claude-haiku-4-5"},
        {std::nullopt, QString("claude-opus-4-1"), "Opus 4.1 (known)"},
        {std::nullopt, QString("claude-fable-9"), "pretty:claude-fable-9"},
        {std::nullopt, QString("haiku"), "Haiku 4.5"},
        {std::nullopt, QString("fable"), "Fable"},
        {std::nullopt, QString("mystery"), "mystery"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelChoices::label(c.id, context(c.setting, known)), c.label)
            << c.id.value_or("<none>").toStdString();
    EXPECT_EQ(ModelCatalogue::aliasNames().size(), 4);
}

TEST(ModelChoices, Options)
{
    // The entry with the empty id must not appear a second time: options() puts its own default
    // row first, with the same empty id.
    const QList<Option> known{
        {"", "Claude Code's default"}, {"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku 4.5"}};
    struct Case {
        std::optional<QString> setting;
        QList<Option> rows;
    };
    // The first row has the empty id and the setting's label plus " (Default)". With "sonnet" set,
    // the known "sonnet" row is dropped and three rows remain; "claude-opus-4" matches no known
    // row, so all three stay below it.
    const Case cases[] = {
        {std::nullopt,
         {{"", "Claude Code's default (Default)"}, {"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku 4.5"}}},
        // The default is listed once, as the first row: by id and by label.
        {QString("sonnet"), {{"", "Sonnet (Default)"}, {"opus", "Opus"}, {"haiku", "Haiku 4.5"}}},
        {QString("claude-opus-4"),
         {{"", "pretty:claude-opus-4 (Default)"}, {"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku 4.5"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelChoices::options(context(c.setting, known)), c.rows)
            << c.setting.value_or("<none>").toStdString();

    // A known model labelled like the default (another id) is not listed twice.
    const QList<Option> twin{{"claude-opus-4-1", "Opus"}, {"haiku", "Haiku 4.5"}};
    // The setting "opus" gets the label "Opus" from the alias, which equals the label of
    // "claude-opus-4-1", so that row goes although the ids differ.
    EXPECT_EQ(ModelChoices::options(context(QString("opus"), twin)),
              (QList<Option>{{"", "Opus (Default)"}, {"haiku", "Haiku 4.5"}}));
    // With no known models the default row is still there, so the picker is not left empty.
    EXPECT_EQ(ModelChoices::options(context(QString("opus"))), (QList<Option>{{"", "Opus (Default)"}}));
}

TEST(ModelChoices, TheRunningAppLabelsWithTheVoiceAgentsModelsAndTheirDisplayNames)
{
    // No "agents" setting and no models.json in the test's home: the known identifiers.
    const std::pair<const char*, const char*> cases[] = {
        {"fable", "Fable 5.1"}, // a voice-agent model, before the alias
        {"opus", "Opus 5.5"},
        {"claude-sonnet-4-5-20250929", "Sonnet 4.5"}, // a full id through its display name
        {"claude-3-5-haiku-20241022", "3 5"},         // the family place holds a number
        {"claude-", "claude-"},
        {"mystery", "mystery"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(ModelChoices::label(QString(id)), name) << id;
    EXPECT_EQ(ModelChoices::options(), (QList<Option>{{"", "Claude Code's default (Default)"},
                                                      {"opus", "Opus 5.5"},
                                                      {"fable", "Fable 5.1"},
                                                      {"sonnet", "Sonnet 5"},
                                                      {"haiku", "Haiku 4.5"}}));
}

TEST(EffortChoices, Labels)
{
    const QList<EffortChoices::Option> expected{{"", "Default"},  {"low", "Low"},          {"medium", "Medium"},
                                                {"high", "High"}, {"xhigh", "Extra high"}, {"max", "Max"}};
    EXPECT_EQ(EffortChoices::all(), expected);
    // Includes the empty id, which is labelled "Default" rather than left blank.
    for (const auto& o : expected)
        EXPECT_EQ(EffortChoices::label(o.id), o.label);
    // An unknown effort is shown by its id, so a stored value outside the list stays visible.
    EXPECT_EQ(EffortChoices::label("turbo"), "turbo");
    EXPECT_EQ(EffortChoices::label("High"), "High"); // ids are exact
}

} // namespace
