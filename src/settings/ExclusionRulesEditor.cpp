#include "settings/ExclusionRulesEditor.h"
#include "settings/Labels.h"

#include "integration/ExclusionSettings.h"
#include "settings/FittingRow.h"
#include "settings/FlatCapsuleButton.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace korvalt {
namespace {

// One identifier on a faint rounded strip.
class Row : public QWidget {
public:
    explicit Row(const QString &identifier)
    {
        setObjectName(identifier);
        QLabel *name = themedText(identifier, Theme::monospacedFont(), Theme::primaryTextColor());
        name->setObjectName(QStringLiteral("identifier"));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setTextFormat(Qt::PlainText);

        m_delete = new QToolButton;
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setAutoRaise(true);
        m_delete->setIcon(symbolIcon("trash", Theme::secondaryTextColor()));
        m_delete->setToolTip(localized(QStringLiteral("delete")));
        m_delete->setCursor(Qt::PointingHandCursor);
        m_delete->setFocusPolicy(Qt::NoFocus);

        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->addWidget(name);
        layout->addStretch();
        layout->addWidget(m_delete);
    }

    QToolButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        QColor fill = Theme::secondaryTextColor();
        fill.setAlphaF(0.06F);
        painter.fillPath(shape, fill);
    }

private:
    QToolButton *m_delete;
};

} // namespace

ExclusionRulesEditor::ExclusionRulesEditor(ExclusionSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_rows(new QVBoxLayout)
    , m_input(new QLineEdit)
{
    QLabel *hint = themedText(
        localized(QStringLiteral("privacy.excludedApps.hint")), Theme::smallFont(), Theme::tertiaryTextColor());
    hint->setWordWrap(true);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);

    m_input->setPlaceholderText(localized(QStringLiteral("privacy.excludedApps.add.placeholder")));
    m_input->setFont(Theme::captionFont());
    QPalette field = m_input->palette();
    field.setColor(QPalette::Base, Theme::panelBackgroundColor());
    field.setColor(QPalette::Text, Theme::primaryTextColor());
    field.setColor(QPalette::PlaceholderText, Theme::tertiaryTextColor());
    m_input->setPalette(field);
    connect(m_input, &QLineEdit::returnPressed, this, &ExclusionRulesEditor::submit);
    auto *add = new FlatCapsuleButton(localized(QStringLiteral("privacy.excludedApps.add")), Symbol("plus"));
    add->setObjectName(QStringLiteral("add"));
    connect(add, &QAbstractButton::clicked, this, &ExclusionRulesEditor::submit);
    // The field is as wide as its placeholder, so the hint is never cut.
    m_input->setMinimumWidth(QFontMetrics(Theme::captionFont()).horizontalAdvance(m_input->placeholderText()) + 16);
    auto *addRow = new FittingRow(8);
    addRow->addWidget(m_input, 1);
    addRow->addWidget(add);
    m_refusal = themedText(QString(), Theme::smallFont(), Theme::dangerColor());
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    // The reason stands until the text that earned it is changed.
    connect(m_input, &QLineEdit::textEdited, m_refusal, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(hint);
    layout->addLayout(m_rows);
    layout->addWidget(addRow);
    layout->addWidget(m_refusal);

    connect(&m_settings, &ExclusionSettings::excludedBundleIdsChanged, this, &ExclusionRulesEditor::rebuildRows);
    rebuildRows();
}

void ExclusionRulesEditor::submit()
{
    const QString trimmed = m_input->text().trimmed();
    if (trimmed.isEmpty())
        return;
    // A refused identifier keeps its text, for the user to mend, and the reason is shown.
    if (const std::optional<ExclusionSettings::Refusal> refusal = ExclusionSettings::refusalOf(trimmed)) {
        m_refusal->setText(*refusal == ExclusionSettings::Refusal::tooLong
                ? localizedFormat(
                    QStringLiteral("privacy.excludedApps.tooLong"), {int(ExclusionSettings::maximumIdentifierLength)})
                : localized(QStringLiteral("privacy.excludedApps.controlCharacters")));
        m_refusal->show();
        return;
    }
    m_refusal->hide();
    m_settings.add(trimmed);
    m_input->clear();
}

void ExclusionRulesEditor::remove(const QString &identifier)
{
    QSet<QString> identifiers = m_settings.excludedBundleIds();
    identifiers.remove(identifier);
    m_settings.setExcludedBundleIds(identifiers);
    m_settings.save();
}

QStringList ExclusionRulesEditor::rows() const
{
    QStringList identifiers;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *row = dynamic_cast<Row *>(m_rows->itemAt(i)->widget()))
            identifiers.append(row->objectName());
    }
    return identifiers;
}

void ExclusionRulesEditor::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // A row may be rebuilt from its own delete button: it leaves the editor now and goes once
        // that click has finished.
        QWidget *widget = item->widget();
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
        delete item;
    }
    const QSet<QString> &set = m_settings.excludedBundleIds();
    QStringList identifiers(set.cbegin(), set.cend());
    std::sort(identifiers.begin(), identifiers.end());
    if (identifiers.isEmpty()) {
        QLabel *empty = themedText(
            localized(QStringLiteral("privacy.excludedApps.empty")), Theme::captionFont(), Theme::tertiaryTextColor());
        empty->setObjectName(QStringLiteral("empty"));
        empty->setContentsMargins(0, 8, 0, 8);
        m_rows->addWidget(empty);
        return;
    }
    for (const QString &identifier : identifiers) {
        auto *row = new Row(identifier);
        connect(row->deleteButton(), &QToolButton::clicked, this, [this, identifier] { remove(identifier); });
        m_rows->addWidget(row);
    }
}

} // namespace korvalt
