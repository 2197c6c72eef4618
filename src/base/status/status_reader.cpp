#include "base/status/status_reader.h"

#include "base/foundation/graphemes.h"
#include "base/foundation/internet_time.h"
#include "base/foundation/stored_file.h"
#include "base/foundation/strict_json.h"
#include "base/shell/menu_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

using State = StatusRow::State;

// The value as text when it is one, else empty.
QString text(const QJsonObject& object, const QString& key)
{
    // A missing key gives an undefined value, so it reads the same as a value of another type:
    // empty.
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

bool isTrue(const QJsonObject& object, const QString& key)
{
    // Only a JSON true counts; 1, "true" and a missing key are all false.
    const QJsonValue v = object.value(key);
    return v.isBool() && v.toBool();
}

// A list of objects; none when it is not a list or holds anything else.
std::optional<QJsonArray> objects(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    // All or nothing: one item of another type rejects the whole list, so callers can use
    // toObject() on each item without checking again.
    for (const QJsonValue& item : list)
        if (!item.isObject())
            return std::nullopt;
    return list;
}

// The last non-empty piece of a path.
QString fileName(const QString& path)
{
    // Skipping empty parts lets a trailing slash pass: "/src/app/" gives "app".
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

// The name is taken by value because replace() changes it in place; "read_text" becomes "read
// text" before it is capitalized.
QString spoken(QString name) { return MenuModel::capitalized(name.replace(u'_', u' ')); }

} // namespace

StatusReader::StatusReader(QString path, qsizetype lineCap) : path_(std::move(path)), carry_(lineCap) {}

// Returns whether the feeds reported anything from the new bytes; on false the model publishes no
// rows and only advances its tick.
bool StatusReader::update()
{
    const foundation::stored::File file(path_);
    if (!file.ok())
        return false;
    // The size is measured once per call, so bytes appended while the loop runs are left to the
    // next update. A negative size counts as 0.
    const auto size = quint64(std::max<qint64>(file.size(), 0));
    if (size < offset_) {
        // Cut or replaced by a shorter file: what was read no longer stands. The ask and the
        // newest time stay until new lines replace them.
        offset_ = 0;
        // Bytes carried over from the old contents must not be joined to the first line of the new
        // ones.
        carry_.clear();
        tasks_.clear();
        taskOrder_.clear();
        todos_.clear();
        steps_.clear();
    }
    if (offset_ >= size)
        return false;
    qsizetype feeds = 0;
    while (offset_ < size) {
        // Reads at most chunkBytes at a time, so a long transcript is never held in memory whole.
        const auto bytes = file.read(qint64(offset_), std::min<qint64>(chunkBytes, qint64(size - offset_)));
        if (!bytes || bytes->isEmpty()) {
            // Unreadable, or cut since it was measured: nothing more this time; a file now
            // shorter than the offset is read again from its start next time.
            offset_ = size;
            break;
        }
        feeds += carry_.feed(*bytes, [this](QByteArrayView line) { take(line); });
        // The offset passes every byte handed over, even when a chunk ends inside a line. Those
        // bytes are not read again, so the start of such a line must stay in carry_ until its rest
        // arrives.
        offset_ += quint64(bytes->size());
        bytesRead_ += quint64(bytes->size());
    }
    return feeds > 0;
}

QList<StatusRow> StatusReader::taskRows() const
{
    if (!todos_.isEmpty())
        return todos_;
    QList<StatusRow> rows;
    // The order comes from taskOrder_, which appends each id as its task is registered; tasks_ is
    // only looked up by id.
    for (const QString& id : taskOrder_) {
        const auto it = tasks_.constFind(id);
        if (it != tasks_.constEnd())
            rows.append(*it);
    }
    return rows;
}

void StatusReader::take(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    QJsonParseError error{};
    // fromRawData() wraps the line's bytes without copying them, so they must stay valid until the
    // parse returns. Nothing keeps the wrapper afterwards.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject object = doc.object();
    std::optional<QDateTime> at;
    if (const QJsonValue stamp = object.value(QLatin1String("timestamp")); stamp.isString())
        at = InternetTime::read(stamp.toString(), InternetTime::Fraction::required);
    // Set before the type is looked at, so any JSON object with a readable time counts as
    // activity, sidechain lines too. The model measures its quiet time from this value; a line
    // without such a time leaves the last one standing.
    if (at)
        lastAt_ = at;
    const QJsonValue message = object.value(QLatin1String("message"));
    // The content is either plain text or a list of blocks. For plain text the blocks come out
    // empty, and user() reads the text from the content itself.
    const QJsonValue content = message.isObject() ? message.toObject().value(QLatin1String("content")) : QJsonValue();
    const QJsonArray blocks = objects(content).value_or(QJsonArray());
    const QString type = text(object, QStringLiteral("type"));
    if (type == QLatin1String("assistant")) {
        if (!isTrue(object, QStringLiteral("isSidechain")))
            assistant(blocks, at);
    } else if (type == QLatin1String("user")) {
        user(object, content, blocks, at);
    }
}

void StatusReader::assistant(const QJsonArray& blocks, const std::optional<QDateTime>& at)
{
    for (const QJsonValue& value : blocks) {
        const QJsonObject block = value.toObject();
        if (text(block, QStringLiteral("type")) != QLatin1String("tool_use"))
            continue;
        const QString name = text(block, QStringLiteral("name"));
        const QString call = text(block, QStringLiteral("id"));
        const QJsonObject input = block.value(QLatin1String("input")).toObject();
        if (name == QLatin1String("TaskCreate")) {
            const QJsonValue subject = input.value(QLatin1String("subject"));
            // The call does not carry the new task's id, so the subject waits under the call's id
            // until user() sees the result.
            creating_.insert(call, subject.isString() ? subject.toString() : QStringLiteral("Task"));
        } else if (name == QLatin1String("TaskUpdate")) {
            updateTask(input, at);
        } else if (name == QLatin1String("TodoWrite")) {
            writeTodos(input, at);
        } else {
            // Every other tool is a step, working from the start; the tool_result naming the same
            // call ends it.
            steps_.append({call, describe(name, input), State::working, at, std::nullopt});
        }
    }
}

void StatusReader::updateTask(const QJsonObject& input, const std::optional<QDateTime>& at)
{
    const QJsonValue id = input.value(QLatin1String("taskId"));
    // The id may come as text or as a number, and both must give the same key: "3" and 3 both find
    // the task "3".
    QString key;
    if (id.isString())
        key = id.toString();
    else if (const auto whole = foundation::integerValue(id))
        key = QString::number(*whole);
    else if (id.isDouble())
        key = QString::number(id.toDouble());
    const auto it = tasks_.find(key);
    // An update for a task not registered yet, or already deleted, is ignored.
    if (it == tasks_.end())
        return;
    StatusRow& row = *it;
    if (const QJsonValue subject = input.value(QLatin1String("subject")); subject.isString())
        row.title = subject.toString();
    const QString status = text(input, QStringLiteral("status"));
    if (status == QLatin1String("in_progress")) {
        row.state = State::working;
        // The first start is kept when a task goes back to work, while a repeated "completed"
        // below moves the end to the newest time.
        if (!row.started)
            row.started = at;
    } else if (status == QLatin1String("completed")) {
        row.state = State::done;
        row.ended = at;
    } else if (status == QLatin1String("pending")) {
        row.state = State::pending;
    } else if (status == QLatin1String("deleted")) {
        // The erase ends the life of `row`, so nothing may use it after this; `key` is a separate
        // string and still valid.
        tasks_.erase(it);
        taskOrder_.removeAll(key);
    }
}

void StatusReader::writeTodos(const QJsonObject& input, const std::optional<QDateTime>& at)
{
    // Each call brings the whole list anew, so the old rows are matched by title to carry their
    // times over. Of several old rows with one title, the first is used.
    QHash<QString, StatusRow> old;
    for (const StatusRow& row : todos_)
        if (!old.contains(row.title))
            old.insert(row.title, row);
    QList<StatusRow> rows;
    const QJsonArray items = objects(input.value(QLatin1String("todos"))).value_or(QJsonArray());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QJsonValue content = item.value(QLatin1String("content"));
        const QString title = content.isString() ? content.toString() : QStringLiteral("Step %1").arg(i + 1);
        // A known title brings its old row with id, start and end; a new one starts blank with its
        // position as id, "0" for the first item.
        StatusRow row = old.value(title, StatusRow{QString::number(i), title, State::pending, {}, {}});
        const QString status = text(item, QStringLiteral("status"));
        if (status == QLatin1String("in_progress")) {
            row.state = State::working;
            if (!row.started)
                row.started = at;
        } else if (status == QLatin1String("completed")) {
            // A todo keeps the first start and end it was given.
            row.state = State::done;
            if (!row.started)
                row.started = at;
            if (!row.ended)
                row.ended = at;
        } else {
            row.state = State::pending;
        }
        rows.append(row);
    }
    todos_ = rows;
}

// Handles results first and the prompt after: results end steps and register created tasks, while
// a line without results may be the user's next ask.
void StatusReader::user(const QJsonObject& line, const QJsonValue& content, const QJsonArray& blocks,
                        const std::optional<QDateTime>& at)
{
    bool results = false;
    for (const QJsonValue& value : blocks) {
        const QJsonObject block = value.toObject();
        if (text(block, QStringLiteral("type")) != QLatin1String("tool_result"))
            continue;
        results = true;
        const QString call = text(block, QStringLiteral("tool_use_id"));
        if (const auto it = creating_.find(call); it != creating_.end()) {
            const QJsonObject task
                = line.value(QLatin1String("toolUseResult")).toObject().value(QLatin1String("task")).toObject();
            const QJsonValue given = task.value(QLatin1String("id"));
            // Without an id given as text, the task takes the next number after those in the
            // order: "3" when two are listed.
            const QString id = given.isString() ? given.toString() : QString::number(taskOrder_.size() + 1);
            tasks_.insert(id, StatusRow{id, *it, State::pending, {}, {}});
            taskOrder_.append(id);
            creating_.erase(it);
        }
        for (StatusRow& step : steps_) {
            if (step.id != call)
                continue;
            step.state = isTrue(block, QStringLiteral("is_error")) ? State::failed : State::done;
            step.ended = at;
            break;
        }
    }
    // A line carrying results is never a prompt.
    if (results || isTrue(line, QStringLiteral("isMeta")) || isTrue(line, QStringLiteral("isSidechain")))
        return;
    QString words;
    if (content.isString()) {
        words = content.toString();
    } else {
        // With blocks, only the first text block is used as the prompt.
        for (const QJsonValue& value : blocks) {
            const QJsonObject block = value.toObject();
            if (text(block, QStringLiteral("type")) == QLatin1String("text")) {
                words = text(block, QStringLiteral("text"));
                break;
            }
        }
    }
    // Words that begin with "<" are the agent's own wrapped messages, not the user's.
    if (words.isEmpty() || words.startsWith(u'<'))
        return;
    ask_ = foundation::graphemePrefix(words, 140);
    steps_.clear();
}

QString StatusReader::describe(const QString& name, const QJsonObject& input)
{
    // The call's own description wins for every tool; the texts below are built only when there is
    // none.
    if (const QString description = text(input, QStringLiteral("description")); !description.isEmpty())
        return description;
    const auto first
        = [&input](const QString& key, qsizetype n) { return foundation::graphemePrefix(text(input, key), n); };
    if (name == QLatin1String("Bash")) {
        const QJsonValue command = input.value(QLatin1String("command"));
        return command.isString() ? QStringLiteral("Run ") + foundation::graphemePrefix(command.toString(), 60)
                                  : QStringLiteral("Run a command");
    }
    // Only the last piece of the path is shown: "/src/base/main.cpp" read by the tool becomes
    // "Read main.cpp".
    const QString file = fileName(text(input, QStringLiteral("file_path")));
    if (name == QLatin1String("Read"))
        return QStringLiteral("Read ") + file;
    if (name == QLatin1String("Edit") || name == QLatin1String("MultiEdit"))
        return QStringLiteral("Edit ") + file;
    if (name == QLatin1String("Write"))
        return QStringLiteral("Write ") + file;
    if (name == QLatin1String("Grep"))
        return QStringLiteral("Search for ") + first(QStringLiteral("pattern"), 40);
    if (name == QLatin1String("Glob"))
        return QStringLiteral("Find ") + first(QStringLiteral("pattern"), 40);
    if (name == QLatin1String("WebFetch")) {
        const QJsonValue url = input.value(QLatin1String("url"));
        return QStringLiteral("Read ")
               + foundation::graphemePrefix(url.isString() ? url.toString() : QStringLiteral("a web page"), 50);
    }
    if (name == QLatin1String("WebSearch"))
        return QStringLiteral("Search the web: ") + first(QStringLiteral("query"), 40);
    if (name.startsWith(QLatin1String("mcp__"))) {
        // Only the last piece names the tool: "mcp__files__read_text" splits into "mcp", "files"
        // and "read_text", and the last is made readable.
        const QStringList pieces = name.split(QStringLiteral("__"), Qt::SkipEmptyParts);
        return spoken(pieces.isEmpty() ? name : pieces.last());
    }
    // A tool not listed above still gets a title, made from its own name.
    return spoken(name);
}
