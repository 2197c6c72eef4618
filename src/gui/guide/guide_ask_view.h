#pragma once
// The card that asks what the user wants to do in the app in front: the goal field takes the
// keyboard at once and grows to eight lines; Return starts the guide, Escape leaves it. Every
// keystroke goes straight into the guide's goal.
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class GuideState;

class GuideAskView : public QWidget {
    Q_OBJECT
public:
    GuideAskView(GuideState& state, QString appName, QString shownName, QWidget* parent = nullptr);

    static constexpr int cardWidth = 440;
    static constexpr int maxLines = 8;
    QPlainTextEdit* field() const { return field_; }
    // Where the desktop cannot tell which app is in front: the question and a button for each
    // app (`names`); a press calls `picked` with its index, and the card is about that app.
    void offerApps(const QStringList& names, std::function<void(int)> picked);
    static constexpr double corner = 14; // the card's rounded corners

signals:
    void begun();     // Return: the guide starts on the goal typed
    void cancelled(); // Escape

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    GuideState& state_;
    QPlainTextEdit* field_ = nullptr;
    QWidget* choices_ = nullptr;
    QString shownName_;
};
