// The checklist model's own rules over an engine that answers a fixed board: the filter and
// its first choice, the list order, ticks and the picked row, the drop rules' refusals, ideas,
// reloads that overlap, an engine that cannot start, and answers that do not decode.
#include "checklist_rig.h"

namespace {

// The engine: records its arguments, answers "show" with answer.json, every verb with exit 0.
void checklistAnswering(ChecklistRig& rig, const QJsonObject& answer)
{
    // Opening for writing empties the file, so a second call replaces the answer for the runs that
    // follow.
    QFile f(rig.dir.filePath("answer.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(answer).toJson());
    f.close();
    // The script logs each argument followed by a NUL and closes the call with the byte 036, which
    // is how calls() splits the log; newlines inside an argument survive. The second loop leaves
    // the last argument in last. Without the final exit 0, a verb other than show would end with
    // the failed test's status.
    rig.program = rig.script("for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"" + rig.logPath().toUtf8()
                             + "\"\nprintf '\\036' >> \"" + rig.logPath().toUtf8() + "\"\n"
                             + "for a in \"$@\"; do last=\"$a\"; done\n" + "[ \"$last\" = show ] && cat \""
                             + rig.dir.filePath("answer.json").toUtf8() + "\"\nexit 0");
}

QList<qint64> checklistIds(const QList<ChecklistItem>& rows)
{
    QList<qint64> ids;
    for (const ChecklistItem& r : rows)
        ids << r.id;
    return ids;
}

// Eight rows in id order across several lists, so sorting and filtering both show. Row 5 has no
// repo key and row 7 an empty one; both count as belonging to no repository. Row 2 alone is
// started.
QJsonObject checklistWorkspaceAnswer()
{
    const QJsonObject started{{"started", "2026-12-15T10:00:00Z"}};
    auto in = [](QJsonObject row, const QString& repo) {
        row.insert("repo", repo);
        return row;
    };
    return {
        {"name", "/work/shop/web/"},
        {"workspace", "Shop"},
        {"repo", "web"},
        {"repos", QJsonArray{"api", "web"}},
        {"items", QJsonArray{in(ChecklistRig::row(1, "now"), "web"), in(ChecklistRig::row(2, "now", started), "web"),
                             in(ChecklistRig::row(3, "backlog"), "api"), in(ChecklistRig::row(4, "someday"), "web"),
                             ChecklistRig::row(5, "dropped"), in(ChecklistRig::row(6, "detours"), "web"),
                             in(ChecklistRig::row(7, "dropped"), ""), in(ChecklistRig::row(8, "done"), "web")}}};
}

// The workspace board loaded (with every repository's rows when `all`).
void checklistLoadWorkspace(ChecklistRig& rig, bool all = false)
{
    checklistAnswering(rig, checklistWorkspaceAnswer());
    // showAll is set before load because the first load chooses the filter: the scope's
    // repository, here web, or none when showAll is true.
    rig.model->showAll = all;
    rig.model->load("/work/shop/web");
    ASSERT_TRUE(rig.settle());
}

TEST(ChecklistModel, TheFirstLoadFiltersToTheScopesRepositoryAndRowsSortByList)
{
    ChecklistRig rig;
    checklistAnswering(rig, checklistWorkspaceAnswer());
    ChecklistModel& m = *rig.model;
    m.load(std::nullopt, std::nullopt);
    EXPECT_EQ(m.running(), 0) << "a model without a scope runs nothing";
    EXPECT_EQ(m.scopeKey(), "repo:");

    m.load("/work/shop/web");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.name(), "web");
    EXPECT_EQ(m.workspace(), "Shop");
    EXPECT_EQ(m.repos(), (QStringList{"api", "web"}));
    EXPECT_EQ(m.filter(), "web");
    // Now (started first), detours, done, then lists outside the order after dropped.
    EXPECT_EQ(checklistIds(m.ordered()), (QList<qint64>{2, 1, 6, 8, 4}));
    EXPECT_EQ(checklistIds(m.items()), (QList<qint64>{1, 2, 4, 6, 8}));
    EXPECT_EQ(m.count("now"), 2);
    // Row 3 is in backlog but belongs to api, so count follows the filter.
    EXPECT_EQ(m.count("backlog"), 0);

    // A load without arguments keeps the scope, and the filter cleared here must survive it.
    m.setFilter(std::nullopt);
    m.load();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.filter(), std::nullopt) << "only the first load chooses the filter";
    // With no filter, row 3 shows that backlog comes after detours and before done, and rows 5 and
    // 7 that dropped comes before the unlisted someday.
    EXPECT_EQ(checklistIds(m.ordered()), (QList<qint64>{2, 1, 6, 3, 8, 5, 7, 4}));
    // An empty text is a filter of its own, unlike nullopt, which lets every row through.
    m.setFilter(QString(""));
    EXPECT_EQ(checklistIds(m.items()), (QList<qint64>{5, 7})) << "the empty text shows the rows of no repository";

    // The generic opener's board starts with every repository.
    ChecklistRig all;
    checklistLoadWorkspace(all, true);
    EXPECT_EQ(all.model->filter(), std::nullopt);
    EXPECT_EQ(all.model->items().size(), 8);
}

TEST(ChecklistModel, TicksPickTheOnlyTickedRow)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig);
    ChecklistModel& m = *rig.model;
    m.setSelection({1, 2});
    EXPECT_FALSE(m.picked());
    m.setSelection({2});
    EXPECT_EQ(m.picked(), 2);
    EXPECT_EQ(m.item()->id, 2);
    // Row 3 belongs to api while the filter is web, so item() finds nothing even though an id was
    // set.
    m.setPicked(3); // a row the filter hides
    EXPECT_FALSE(m.item());
    m.setSelection({});
    EXPECT_FALSE(m.picked());
}

TEST(ChecklistModel, DropsNoRuleAllowsAreRefusedAndRunNothing)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig, true);
    ChecklistModel& m = *rig.model;
    const qsizetype before = rig.calls().size();
    struct Case {
        QString id;
        QString to;
        QString info; // empty: nothing said
    } cases[] = {
        {"8", "detours", "Reopen it into Now first."},
        {"3", "done", "Reopen it into Now first."},
        {"1", "backlog", "Accepted items stay accepted. Drop it instead, with a reason."},
        {"1", "now", ""},   // already there
        {"99", "done", ""}, // no such row
        {" 1", "done", ""}, // not a plain number
    };
    for (const Case& c : cases) {
        rig.alerts.clear();
        // drop returns true for refused and unknown cards as well, so its result does not tell
        // whether anything moved.
        EXPECT_TRUE(m.drop({c.id}, c.to));
        ASSERT_TRUE(rig.settle());
        if (c.info.isEmpty()) {
            EXPECT_TRUE(rig.alerts.isEmpty()) << c.id.toStdString();
        } else {
            ASSERT_EQ(rig.alerts.size(), 1) << c.id.toStdString();
            EXPECT_EQ(rig.alerts.at(0).first, "Can't move #" + c.id + " there");
            EXPECT_EQ(rig.alerts.at(0).second, c.info);
        }
    }
    EXPECT_EQ(rig.calls().size(), before) << "no refused drop reached the engine";

    // A row the filter hides cannot be moved.
    m.setFilter("api");
    // Row 1 belongs to web. From now onto done is a move the model allows otherwise, so only the
    // filter stops it.
    m.drop({"1"}, "done");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.calls().size(), before);
}

TEST(ChecklistModel, AnIdeaIsTrimmedAndGivenToTheFilteredRepository)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig);
    ChecklistModel& m = *rig.model;
    // Changes carry no --json. What follows the scope depends on the filter: --for web while web
    // is chosen, nothing for the empty filter.
    const QStringList scope{"checklist", "--by", "bram", "--repo", "/work/shop/web"};

    m.setIdea("   \t ");
    m.addIdea();
    EXPECT_EQ(m.running(), 0);
    EXPECT_EQ(m.idea(), "   \t ") << "nothing sent, nothing emptied";

    m.setIdea(" Two\nlines ");
    m.addIdea();
    EXPECT_EQ(m.idea(), "");
    ASSERT_TRUE(rig.settle());
    // The last call is the reload, so the add is the one before it. Only the outer blanks are
    // trimmed; the newline in the middle stays.
    EXPECT_EQ(rig.calls().at(rig.calls().size() - 2), scope + QStringList({"--for", "web", "--", "add", "Two\nlines"}));

    m.setFilter(QString(""));
    m.setIdea("Nobody's");
    m.addIdea();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.calls().at(rig.calls().size() - 2), scope + QStringList({"--", "add", "Nobody's"}));
}

TEST(ChecklistModel, NoRowsToActOnStillClearsTheTicksAndReloads)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig);
    ChecklistModel& m = *rig.model;
    m.setSelection({1, 2});
    const qsizetype before = rig.calls().size();
    m.actMany({}, [](const QString& id) { return QStringList{"done", id}; });
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(m.selection().isEmpty());
    EXPECT_TRUE(rig.alerts.isEmpty());
    ASSERT_EQ(rig.calls().size(), before + 1);
    EXPECT_TRUE(rig.calls().last().endsWith("show"));
}

TEST(ChecklistModel, AnOlderLoadThatAnswersLastIsDropped)
{
    ChecklistRig rig;
    // Compact JSON has no line breaks, and these rows hold no single quote, so the text can stand
    // in the script's quotes.
    const QByteArray older
        = QJsonDocument(QJsonObject{{"name", "/b"}, {"items", QJsonArray{ChecklistRig::row(1, "now")}}})
              .toJson(QJsonDocument::Compact);
    const QByteArray newer
        = QJsonDocument(QJsonObject{{"name", "/b"}, {"items", QJsonArray{ChecklistRig::row(2, "now")}}})
              .toJson(QJsonDocument::Compact);
    // The first show is slow and answers the board before the change; the second, the board after.
    rig.program = rig.script("if mkdir \"" + rig.dir.filePath("first").toUtf8() + "\" 2>/dev/null; then sleep 1; echo '"
                             + older + "'; else echo '" + newer + "'; fi");
    // mkdir succeeds for one run only, so the directory marks the first engine as the slow one
    // with row 1; the next finds it there and answers row 2 at once.
    ChecklistModel& m = *rig.model;
    m.load("/b");
    // The second load starts once the first engine has taken the slow answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(rig.dir.filePath("first")); }, 20000));
    // Started too early, this engine could make the directory first and become the slow one, and
    // the test would prove nothing.
    m.load();
    // settle waits for both runs, so the late answer with row 1 has come in by the time the rows
    // are checked.
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(m.everything().size(), 1);
    EXPECT_EQ(m.everything().at(0).id, 2);
}

TEST(ChecklistModel, AnEngineThatCannotStartIsSaidAndTheRowsGoOn)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig);
    ChecklistModel& m = *rig.model;
    // The model gets the program through a function that reads this field, so the change holds for
    // later runs on the same model.
    rig.program = rig.dir.filePath("no-such-engine");

    m.act({"done", "1"});
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.alerts.size(), 1);
    EXPECT_EQ(rig.alerts.takeFirst(), (std::pair<QString, QString>("Not done", "The checklist could not be started.")));
    EXPECT_EQ(m.problem(), "The checklist could not be started.");
    EXPECT_EQ(m.everything().size(), 8) << "the board stays as it was";

    // Several rows never hang on it: every row is told of, the ticks go.
    m.setSelection({1, 2});
    // Each row is tried and fails on its own, so the one alert counts 2 and holds a line per row.
    m.actMany({1, 2}, [](const QString& id) { return QStringList{"done", id}; });
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.alerts.size(), 1);
    EXPECT_EQ(rig.alerts.at(0).first, "2 not done");
    EXPECT_EQ(rig.alerts.at(0).second,
              "#1: The checklist could not be started.\n#2: The checklist could not be started.");
    EXPECT_TRUE(m.selection().isEmpty());
}

TEST(ChecklistModel, OneRowThatDoesNotDecodeKeepsTheLastGoodRows)
{
    ChecklistRig rig;
    checklistLoadWorkspace(rig, true);
    ChecklistModel& m = *rig.model;
    ASSERT_EQ(m.everything().size(), 8);

    QJsonObject broken = checklistWorkspaceAnswer();
    // toArray and toObject give copies, so the spoiled row has to be put back into the array and
    // the array into the answer.
    QJsonArray rows = broken.value("items").toArray();
    QJsonObject bad = rows.at(3).toObject();
    // Row 4 loses words, which a row must have; the seven good rows around it are not taken
    // either.
    bad.remove("words");
    rows[3] = bad;
    broken.insert("items", rows);
    checklistAnswering(rig, broken);
    m.load();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.everything().size(), 8);
    EXPECT_EQ(m.problem(), "The checklist's answer could not be read. These are the rows of an earlier load.");

    // A good answer clears the problem.
    checklistAnswering(rig, checklistWorkspaceAnswer());
    m.load();
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(m.problem().isEmpty());
}

TEST(ChecklistModel, LoadingAnotherScopeClearsTheOther)
{
    ChecklistRig rig;
    checklistAnswering(rig, checklistWorkspaceAnswer());
    ChecklistModel& m = *rig.model;
    m.load(std::nullopt, QString("mission-parcels"));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.scopeKey(), "mission:mission-parcels");
    EXPECT_EQ(rig.calls().last(),
              (QStringList{"checklist", "--by", "bram", "--json", "--mission", "mission-parcels", "--", "show"}));
    // Only the folder is given, and the mission from the load before must not stay: the call has
    // --repo and no --mission.
    m.load(QString("/work/shop"));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(m.scopeKey(), "repo:/work/shop");
    EXPECT_EQ(rig.calls().last(),
              (QStringList{"checklist", "--by", "bram", "--json", "--repo", "/work/shop", "--", "show"}));
}

} // namespace
