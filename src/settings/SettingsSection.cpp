#include "settings/SettingsSection.h"

#include "theme/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvalt {

// A rounded surface outlined at line width 1.
class SettingsSection::Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, Theme::surfaceColor());
        painter.setPen(QPen(Theme::cardBorderColor(), 1));
        painter.drawPath(path);
    }
};

SettingsSection::SettingsSection(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setFont(Theme::sectionTitleFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::primaryTextColor());
    label->setPalette(palette);

    auto *card = new Card;
    m_content = new QVBoxLayout(card);
    m_content->setContentsMargins(12, 12, 12, 12);
    m_content->setSpacing(8);
    m_content->setAlignment(Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(label);
    layout->addWidget(card);
}

QString SettingsSection::title() const
{
    return findChild<QLabel *>(QStringLiteral("sectionTitle"))->text();
}

} // namespace korvalt
