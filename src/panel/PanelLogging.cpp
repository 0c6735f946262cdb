#include "panel/PanelLogging.h"

// Debug lines are off unless asked for (QT_LOGGING_RULES="<application id>.Panel.debug=true").
Q_LOGGING_CATEGORY(korvalt::lcPanel, KORVALT_APP_ID ".Panel", QtInfoMsg)
