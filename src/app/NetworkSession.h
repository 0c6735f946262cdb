#pragma once

class QNetworkAccessManager;

namespace korvalt {

// The process's shared network session on the main thread, made on first use.
QNetworkAccessManager &sharedNetworkSession();

} // namespace korvalt
