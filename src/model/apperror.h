#pragma once

#include <QString>

// A failure reported to the user in one complete German sentence, shown unchanged.
struct AppError {
    QString message;

    bool operator==(const AppError&) const = default;
};
