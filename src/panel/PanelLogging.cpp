#include "panel/PanelLogging.h"

Q_LOGGING_CATEGORY(korvalt::lcPanel, KORVALT_APP_ID ".Panel")
