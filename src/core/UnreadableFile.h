#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvalt {

// Renames a file that cannot be read to "<name>.unreadable-<local time>.<suffix>" in its folder,
// so that the next write does not replace it. Gives the new path.
std::optional<QString> moveUnreadableAside(const QString &path, const QDateTime &now = QDateTime::currentDateTime());

} // namespace korvalt
