#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvalt {

// One release of an update feed (an RSS appcast).
struct AppcastItem {
    QString version; // the build version compared with our own build
    QString displayVersion; // the short version shown to the user; the build version when absent
    QUrl downloadPage; // the release's web page; empty when the feed offers none that can be opened
};

// The newest release of an appcast: the item with the highest version, whatever the order of the feed.
// Items without a version are skipped; empty when the document is not an RSS feed or holds no release.
std::optional<AppcastItem> newestAppcastItem(const QByteArray &document);

// Compares release versions segment by segment: numbers numerically ("1.10" > "1.9"), a missing
// numeric segment as 0 ("1.0" == "1.0.0"), and a letter segment as a pre-release of what it follows
// ("1.0b2" < "1.0", "1.0b2" > "1.0b1", "1.0.1" > "1.0b"). Answers <0, 0 or >0.
int compareVersions(const QString &left, const QString &right);

} // namespace korvalt
