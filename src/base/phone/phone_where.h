#pragma once
// Where the phone said it was during a call.
#include <QString>
#include <optional>

struct PhoneWhere {
    double lat = 0, lon = 0;
    double accuracy = 0;           // metres; 0 when the phone sent none
    std::optional<double> speed;   // metres a second
    std::optional<double> heading; // degrees from north
    qint64 atMs = 0;               // the fix's time, never later than its arrival
    std::optional<QString> place;  // a readable place name, once looked up
};
