#pragma once

#include <QObject>
#include <QPointer>

#include "datachange.h"

// Points a screen's `source` (its store or clock) at `next` and moves the screen's connection
// of `signal` to `handler` from the old source to the new one. False when `next` is already
// the source: then nothing changed.
template <typename Source, typename Screen, typename Signal, typename Handler>
bool follow(QPointer<Source>& source, Source* next, Screen* screen, Signal signal,
            Handler handler) {
    if (source == next)
        return false;
    if (source)
        QObject::disconnect(source, signal, screen, nullptr);
    source = next;
    if (source)
        QObject::connect(source, signal, screen, handler);
    return true;
}

// Points a screen's `source` at `next` and drops every connection from the old source to the
// screen; the caller connects what it follows of the new one. False when `next` is already
// the source: then nothing changed.
template <typename Source, typename Screen>
bool retarget(QPointer<Source>& source, Source* next, Screen* screen) {
    if (source == next)
        return false;
    if (source)
        QObject::disconnect(source, nullptr, screen, nullptr);
    source = next;
    return true;
}

// A handler of the store's changes for a screen that shows only some parts of the data set:
// calls `handler` for a change that touched one of `parts` and passes over the others.
template <typename Screen>
auto whenTouched(unsigned parts, Screen* screen, void (Screen::*handler)()) {
    return [parts, screen, handler](const DataChange& change) {
        if (change.touches(parts))
            (screen->*handler)();
    };
}
