#include "core/AppInfo.h"

#include <gtest/gtest.h>

using korvalt::appVersionString;

struct VersionCase {
    const char *name;
    QVariantMap info;
    QString expected;
};

class AppVersionString : public ::testing::TestWithParam<VersionCase> { };

TEST_P(AppVersionString, FormatsShortAndBuild)
{
    EXPECT_EQ(appVersionString(GetParam().info), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, AppVersionString,
    ::testing::Values(
        VersionCase {"both", {{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "45"}}, "2.3 (45)"},
        VersionCase {"none", {}, "1.0 (1)"},
        VersionCase {"notText", {{"CFBundleShortVersionString", 2}, {"CFBundleVersion", QVariant()}}, "1.0 (1)"},
        VersionCase {"onlyBuild", {{"CFBundleVersion", "7"}}, "1.0 (7)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppVersionString, MainBundleCarriesBuildSettings)
{
    EXPECT_EQ(appVersionString(), QStringLiteral(KORVALT_SHORT_VERSION " (" KORVALT_BUILD_VERSION ")"));
}
