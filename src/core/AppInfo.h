#pragma once

#include <QString>
#include <QVariantMap>

namespace korvalt {

// The application identifier, fixed at build time: keyring service, log subsystem, queue labels.
QString appIdentifier();

// The build's information entries ("CFBundleShortVersionString", "CFBundleVersion").
QVariantMap mainBundleInfo();

// "short (build)", falling back to "1.0" and "1" for entries that are missing or not text.
QString appVersionString(const QVariantMap &bundleInfo = mainBundleInfo());

} // namespace korvalt
