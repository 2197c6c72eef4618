// The engine's "commands" document read strictly, and the sentence on where its lists come from.
#include "base/commands/code_doc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Supplies a complete, valid "commands" document that the tests decode as it is or with one member
// changed. The rejection table names a path and a value, with() applies the change to a fresh
// copy, bytes() turns it into text, and CodeDoc::fromJson must refuse it and give a reason. The
// last test builds a document directly for the wording of the note, then goes through JSON again
// to show that the engine's own notes reach it.
QJsonObject whole()
{
    return QJsonObject{
        {"fetched", "2026-12-01"},
        {"keybindings", true},
        {"commands", QJsonArray{QJsonObject{{"name", "/compact"},
                                            {"usage", "/compact [instructions]"},
                                            {"kind", "built-in"},
                                            {"what", "Compact the conversation"}},
                                QJsonObject{{"name", "/review-pr"},
                                            {"usage", "/review-pr <n>"},
                                            {"kind", "your command"},
                                            {"what", ""},
                                            {"extra", 1}}}},
        {"actions",
         QJsonArray{QJsonObject{{"group", "Chat"},
                                {"action", "chat:stash"},
                                {"keys", "Ctrl+S"},
                                {"what", "Put the message aside"},
                                {"custom", true}},
                    QJsonObject{{"group", "Chat"}, {"action", "chat:undo"}, {"keys", ""}, {"what", "Undo"}}}},
        {"quick", QJsonArray{QJsonObject{{"keys", "!"}, {"what", "Shell"}}}},
        {"source", "ignored"},
    };
}

QByteArray bytes(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// `o` with the member at `path` ("actions/1/custom") set to `value`, or removed when undefined.
QJsonObject with(QJsonObject o, const QStringList& path, const QJsonValue& value)
{
    // A path has either one part, a member of the document itself, or three: the list, the index
    // in it and the member of that entry.
    if (path.size() == 1) {
        // Undefined stands for removal because null is a real JSON value, which the cases also
        // try.
        if (value.isUndefined())
            o.remove(path[0]);
        else
            o.insert(path[0], value);
        return o;
    }
    // Qt's JSON values are copies, so changing the entry alone would not touch the document: the
    // entry is put back into the list and the list into the object below.
    QJsonArray list = o.value(path[0]).toArray();
    const int i = path[1].toInt();
    QJsonObject item = list.at(i).toObject();
    if (value.isUndefined())
        item.remove(path[2]);
    else
        item.insert(path[2], value);
    list[i] = item;
    o.insert(path[0], list);
    return o;
}

} // namespace

TEST(CodeDoc, AWholeDocumentDecodes)
{
    const auto doc = CodeDoc::fromJson(bytes(whole()));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fetched, "2026-12-01");
    EXPECT_TRUE(doc->keybindings);
    ASSERT_EQ(doc->commands.size(), 2);
    // The entry's "extra" member and the document's "source" are passed over without a fault, and
    // an empty "what" is accepted.
    EXPECT_EQ(doc->commands[1], (CodeCommand{"/review-pr", "/review-pr <n>", "your command", ""}));
    ASSERT_EQ(doc->actions.size(), 2);
    EXPECT_EQ(doc->actions[0], (CodeAction{"Chat", "chat:stash", "Ctrl+S", "Put the message aside", true}));
    // An absent "custom" stays unset and is not turned into false.
    EXPECT_EQ(doc->actions[1].custom, std::nullopt);
    EXPECT_EQ(doc->quick, (QList<QuickKey>{{"!", "Shell"}}));

    // Members have to be there, but may be empty: a blank date and three empty lists still make a
    // document.
    const auto empty
        = CodeDoc::fromJson(R"({"fetched": "", "keybindings": false, "commands": [], "actions": [], "quick": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->commands.isEmpty());
}

TEST(CodeDoc, OneFaultRejectsTheWholeDocument)
{
    // The reason must point to the fault. For a member it holds the name; for a bad entry it holds
    // the list and the index, as in "commands"[1] for the second command. Wrong types are refused,
    // not converted: the text "true" is no boolean, and the number 20261201 is no date text.
    const struct {
        QStringList path;
        QJsonValue value; // undefined: the member is removed
        const char* why;  // part of the reason given
    } cases[] = {
        {{"fetched"}, QJsonValue::Undefined, "fetched"},
        {{"fetched"}, 20261201, "fetched"},
        {{"keybindings"}, QJsonValue::Undefined, "keybindings"},
        {{"keybindings"}, "true", "keybindings"},
        {{"keybindings"}, QJsonValue::Null, "keybindings"},
        {{"commands"}, QJsonValue::Undefined, "commands"},
        {{"actions"}, QJsonObject{}, "actions"},
        {{"quick"}, QJsonValue::Undefined, "quick"},
        {{"commands"}, QJsonArray{"/compact"}, "\"commands\"[0]"},
        {{"commands", "1", "name"}, QJsonValue::Undefined, "\"commands\"[1]"},
        {{"commands", "0", "usage"}, 3, "usage"},
        {{"commands", "1", "kind"}, QJsonValue::Null, "kind"},
        {{"commands", "0", "what"}, QJsonValue::Undefined, "what"},
        {{"actions", "0", "group"}, QJsonValue::Undefined, "group"},
        {{"actions", "1", "action"}, false, "action"},
        {{"actions", "1", "keys"}, QJsonValue::Undefined, "\"actions\"[1]"},
        {{"actions", "0", "what"}, QJsonArray{}, "what"},
        {{"actions", "1", "custom"}, "yes", "custom"},
        {{"quick", "0", "keys"}, QJsonValue::Undefined, "\"quick\"[0]"},
        {{"quick", "0", "what"}, 1, "what"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path.join('/')));
        QString why;
        // Each case starts from a new whole() document, so a single fault is under test at a time.
        EXPECT_FALSE(CodeDoc::fromJson(bytes(with(whole(), c.path, c.value)), &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
    }
    // These fail as texts before any member counts: nothing at all, an array at the top, an object
    // cut off, and a good document with a second one behind it.
    for (const QByteArray& text :
         {QByteArray(""), QByteArray("[]"), QByteArray("{\"fetched\": "), bytes(whole()) + "\n{}"}) {
        SCOPED_TRACE(text.constData());
        QString why;
        EXPECT_FALSE(CodeDoc::fromJson(text, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(CodeDoc, TheNoteSaysWhereTheListsComeFrom)
{
    // The four empty lists leave just the date and the key flag to shape the sentence.
    CodeDoc doc{"2026-12-01", true, {}, {}, {}, {}};
    EXPECT_EQ(doc.note(), "Built-ins from the Claude Code docs, fetched 2026-12-01. Yours from ~/.claude/skills and "
                          "commands. Keys include your ~/.claude/keybindings.json.");
    // The flag changes only the closing sentence about the keys; the part on where the commands
    // come from stays the same.
    doc.keybindings = false;
    EXPECT_EQ(doc.note(), "Built-ins from the Claude Code docs, fetched 2026-12-01. Yours from ~/.claude/skills and "
                          "commands. You haven't changed any keys (no ~/.claude/keybindings.json).");

    // What the engine left out of the user's set-up is said after it, and read from the document.
    QJsonObject o = whole();
    // Two notes are needed to see the joining: a semicolon between them and a full stop after the
    // last.
    o.insert("notes", QJsonArray{"/h/.claude.json holds 70000000 bytes, more than 67108864: the projects' commands are "
                                 "left out",
                                 "/p/.claude/commands leads out of /p: its commands are left out"});
    const auto read = CodeDoc::fromJson(bytes(o));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->notes.size(), 2);
    // Only the end is compared, as the wording before it is checked above.
    EXPECT_TRUE(read->note().endsWith(" Left out: /h/.claude.json holds 70000000 bytes, more than 67108864: the "
                                      "projects' commands are left out; /p/.claude/commands leads out of /p: its "
                                      "commands are left out."))
        << read->note().toStdString();
    EXPECT_TRUE(CodeDoc::fromJson(bytes(whole()))->notes.isEmpty()) << "the notes are optional";
    // The sample has no "notes", so with() adds the member here; a number in its place rejects the
    // document as a whole, not just the notes.
    EXPECT_FALSE(CodeDoc::fromJson(bytes(with(whole(), {"notes"}, QJsonValue(3))))) << "but strict when there";
}
