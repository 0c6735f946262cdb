#include "app/NetworkSession.h"

#include <QNetworkAccessManager>

namespace korvalt {

QNetworkAccessManager &sharedNetworkSession()
{
    // Kept for the whole process, past the application object.
    static QNetworkAccessManager *const session = new QNetworkAccessManager;
    return *session;
}

} // namespace korvalt
