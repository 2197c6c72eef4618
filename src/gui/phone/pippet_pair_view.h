#pragma once
// The pairing window's content: the one-time link as a QR code, until when it works, how the
// phone will reach this machine, pairing through iCloud instead, and the phones already paired
// with their Call and Remove.
#include <QWidget>
#include <functional>

class PippetPairModel;
class QLabel;
class QPushButton;
class QCheckBox;
class QVBoxLayout;

class PippetPairView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::function<bool()> callsOn;
        std::function<void()> turnOnCalls;
    };
    PippetPairView(PippetPairModel& model, Deps deps, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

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
    QLabel* none_ = nullptr;
    QVBoxLayout* phones_ = nullptr;
    QLabel* ringing_ = nullptr;
};

namespace PippetPair {
// The one pairing window, made on first use and kept when closed; brought to the front.
void show();
} // namespace PippetPair
