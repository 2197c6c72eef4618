#pragma once
// The process's word that the assistant's tools changed. The settings' tool switches say it;
// the live sessions' holders (the phone call, the voice agent) connect to it where the wiring
// makes them, so that their next turn starts with the new tools.
#include <QObject>

class ChatTools : public QObject {
    Q_OBJECT
public:
    static ChatTools& shared();

signals:
    void changed();
};
