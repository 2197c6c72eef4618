#pragma once
// The token line of a session: its requests, its output and its whole input (plain input and
// both cache figures), with the help text that tells the cache figures apart.
#include <QString>

struct HistorySession;

struct TokenLine {
    QString requests; // "12 requests"
    QString out;      // "3k out"
    QString in;       // "1.2M in"
    QString help;

    // The symbols of the three labels, in the same order.
    static constexpr const char* requestsSymbol = "arrow.left.arrow.right";
    static constexpr const char* outSymbol = "text.cursor";
    static constexpr const char* inSymbol = "tray.and.arrow.down";

    static TokenLine of(const HistorySession& session);
};
