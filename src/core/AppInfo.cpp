#include "core/AppInfo.h"

namespace korvalt {

QString appIdentifier()
{
    return QStringLiteral(KORVALT_APP_ID);
}

QVariantMap mainBundleInfo()
{
    return {
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(KORVALT_SHORT_VERSION)},
        {QStringLiteral("CFBundleVersion"), QStringLiteral(KORVALT_BUILD_VERSION)},
    };
}

static QString textEntry(const QVariantMap &info, const QString &key, const QString &fallback)
{
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QString appVersionString(const QVariantMap &bundleInfo)
{
    const QString shortVersion
        = textEntry(bundleInfo, QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0"));
    const QString build = textEntry(bundleInfo, QStringLiteral("CFBundleVersion"), QStringLiteral("1"));
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}

} // namespace korvalt
