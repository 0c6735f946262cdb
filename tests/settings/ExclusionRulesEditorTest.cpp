#include "settings/ExclusionRulesEditor.h"

#include "integration/ExclusionSettings.h"
#include "support/IsolatedSettings.h"
#include "theme/LanguageManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

class ExclusionRulesEditorTest : public ::testing::Test {
protected:
    // Types the text and adds it the way the case says: Return in the field or the add button.
    void add(const QString &text, bool byReturn)
    {
        editor.input()->setText(text);
        if (byReturn)
            QTest::keyClick(editor.input(), Qt::Key_Return);
        else
            editor.findChild<QAbstractButton *>(QStringLiteral("add"))->click();
    }

    bool showsEmptyText() const
    {
        const auto *empty = editor.findChild<QLabel *>(QStringLiteral("empty"));
        return empty && !empty->isHidden();
    }

    QStringList storedAtNextLaunch()
    {
        isolated.reopenAsNextLaunch();
        return ExclusionSettings().excludedBundleIds().values();
    }

    test::IsolatedSettings isolated;
    ExclusionSettings settings;
    ExclusionRulesEditor editor {settings};
};

class AddAction : public ExclusionRulesEditorTest, public ::testing::WithParamInterface<bool> { };

TEST_P(AddAction, AddsTheTrimmedTextInSortedPlaceAndEmptiesTheField)
{
    EXPECT_TRUE(showsEmptyText());
    add(QStringLiteral("  org.keepassxc.KeePassXC \n"), GetParam());
    EXPECT_FALSE(showsEmptyText());
    add(QStringLiteral("Com.Example App"), GetParam());
    add(QStringLiteral("com.bitwarden.desktop"), GetParam());
    add(QStringLiteral("com.bitwarden.desktop"), GetParam()); // already there: no second row

    EXPECT_EQ(editor.rows(), (QStringList {"Com.Example App", "com.bitwarden.desktop", "org.keepassxc.KeePassXC"}))
        << "ascending, case-sensitive, inner blanks kept";
    EXPECT_TRUE(editor.input()->text().isEmpty());
    QStringList stored = storedAtNextLaunch();
    stored.sort();
    EXPECT_EQ(stored, editor.rows());
}

TEST_P(AddAction, BlankInputAddsNothingAndStaysInTheField)
{
    add(QStringLiteral("  \t "), GetParam());
    EXPECT_TRUE(showsEmptyText());
    EXPECT_EQ(editor.input()->text(), QStringLiteral("  \t "));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings.excludedBundleIds")));
}

TEST_P(AddAction, RefusedInputSaysWhyAndStaysInTheFieldUntilEdited)
{
    const struct {
        QString text;
        QString reason;
    } refused[] = {
        {QString(ExclusionSettings::maximumIdentifierLength + 1, QLatin1Char('a')),
            localizedFormat(QStringLiteral("privacy.excludedApps.tooLong"), {255})},
        {QStringLiteral("org.example\tApp"), localized(QStringLiteral("privacy.excludedApps.controlCharacters"))},
        {QStringLiteral("org.example") + QChar(0x200B) + QStringLiteral("App"),
            localized(QStringLiteral("privacy.excludedApps.controlCharacters"))},
    };
    for (const auto &input : refused) {
        add(input.text, GetParam());
        EXPECT_EQ(editor.input()->text(), input.text);
        EXPECT_FALSE(editor.refusal()->isHidden());
        EXPECT_EQ(editor.refusal()->text(), input.reason);
        EXPECT_TRUE(showsEmptyText());
    }
    EXPECT_NE(editor.refusal()->text(), QStringLiteral("privacy.excludedApps.tooLong")) << "the text is in the table";

    // Mending the text takes the reason away; the mended one is added.
    QTest::keyClick(editor.input(), Qt::Key_Backspace);
    EXPECT_TRUE(editor.refusal()->isHidden());
    add(QStringLiteral("org.example.App"), GetParam());
    EXPECT_TRUE(editor.refusal()->isHidden());
    EXPECT_EQ(editor.rows(), QStringList {QStringLiteral("org.example.App")});
    EXPECT_FALSE(
        QSettings().value(QStringLiteral("settings.excludedBundleIds")).toStringList().contains(refused[0].text));
}

INSTANTIATE_TEST_SUITE_P(ReturnAndButton, AddAction, ::testing::Bool(),
    [](const auto &info) { return info.param ? "Return" : "AddButton"; });

TEST_F(ExclusionRulesEditorTest, DeletingTheLastRowBringsBackTheEmptyTextAndStoresAnEmptyList)
{
    add(QStringLiteral("a.app"), true);
    add(QStringLiteral("b.app"), true);
    const auto deleteButtonOf = [this](const QString &identifier) {
        return editor.findChild<QWidget *>(identifier)->findChild<QToolButton *>(QStringLiteral("delete"));
    };
    deleteButtonOf(QStringLiteral("a.app"))->click();
    EXPECT_EQ(editor.rows(), QStringList {"b.app"});
    deleteButtonOf(QStringLiteral("b.app"))->click();
    EXPECT_TRUE(editor.rows().isEmpty());
    EXPECT_TRUE(showsEmptyText());
    EXPECT_TRUE(storedAtNextLaunch().isEmpty());
}

TEST_F(ExclusionRulesEditorTest, ChangesMadeElsewhereShowAtOnce)
{
    settings.add(QStringLiteral("org.other.App"));
    EXPECT_EQ(editor.rows(), QStringList {"org.other.App"});
}

} // namespace
