#pragma once
// What every page of the agents window's reading pane is given.
#include <QDateTime>
#include <QString>
#include <functional>

class AgentEngine;
class AgentStore;
class HubState;

struct PageContext {
    AgentStore& store;
    AgentEngine& engine; // the engine work over `store`
    HubState& state;
    std::function<QString()> persona; // the assistant's shown name
    std::function<QDateTime()> now;   // the clock the page's dates are relative to
};
