#pragma once
// A compact pop-up menu button: the current choice's text and a small up-and-down chevron, no
// bezel, as wide as the widest text it could show, so it never jumps when the choice changes.
// A click, Space, Return or the Down arrow opens the menu of choices; Escape closes it. It holds
// no value of its own: the caller sets the choice and hears of a new one through `picked`.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

#include <QMenu>

class PopUp : public QWidget {
    Q_OBJECT
public:
    using Option = std::pair<QString, QString>; // identifier, menu title
    using Label = std::function<QString(const QString& id)>;

    explicit PopUp(QWidget* parent = nullptr);

    // `label` gives the closed control's text for an identifier; `sizedBy` holds more texts the
    // width must fit (another picker's labels, so that two come out as wide).
    void set(const QString& value, const QList<Option>& options, Label label, const QStringList& sizedBy = {});
    const QString& value() const { return value_; }
    // What the closed control shows.
    QString shown() const;
    bool hovered() const { return hover_; }
    // The open menu, null while closed.
    QMenu* menu() const { return menu_; }
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int chevronSide = 16;

signals:
    // The user chose an entry (also the current one again).
    void picked(const QString& id);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textWidth() const;

    QString value_;
    QList<Option> options_;
    Label label_;
    QStringList sizedBy_;
    bool hover_ = false;
    QPointer<QMenu> menu_;
};
