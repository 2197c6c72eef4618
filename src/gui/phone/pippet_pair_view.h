#pragma once
// The pairing window's content: the one-time link as a QR code, until when it works, how the
// phone will reach this machine, pairing through iCloud instead, and the phones already paired
// with their Call and Remove.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

class PippetPairModel;
class QLabel;
class QPushButton;
class QCheckBox;
class QVBoxLayout;
class QTimer;

class PippetPairView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> callsOn; // Features::on(phone) when unset
        // The phones' "last seen" is said again this often while the window is open.
        int tickMs = 30'000;
    };
    PippetPairView(PippetPairModel& model, Deps deps, QWidget* parent = nullptr);

signals:
    // "Turn on calls" in the banner; the view draws again right after.
    void turnOnCallsClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void retell(); // the phones' lines, in place
    void fit();    // the height the texts need at the window's width

    PippetPairModel& model_;
    Deps deps_;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QPushButton* callsButton_ = nullptr;
    QWidget* codeBox_ = nullptr;
    QLabel* expiry_ = nullptr;
    QCheckBox* simulator_ = nullptr;
    QLabel* reach_ = nullptr;
    QCheckBox* icloud_ = nullptr;
    QLabel* icloudLine_ = nullptr;
    QLabel* intro_ = nullptr;
    QList<QPair<QString, QLabel*>> lines_; // device id, its line
    QTimer* tick_ = nullptr;
    QLabel* none_ = nullptr;
    QVBoxLayout* phones_ = nullptr;
    QLabel* ringing_ = nullptr;
};

namespace PippetPair {
// The one pairing window, made on first use and kept when closed; brought to the front.
void show();
} // namespace PippetPair
