#pragma once

#include <QLoggingCategory>

namespace korvalt {

// Debug lines mark the moments a panel animation comes to rest, so that whoever drives the real
// program (the end-to-end run) can wait for the state instead of for time.
Q_DECLARE_LOGGING_CATEGORY(lcPanel)

} // namespace korvalt
