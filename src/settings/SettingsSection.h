#pragma once

#include <QWidget>

class QVBoxLayout;

namespace korvalt {

// A titled card grouping the rows of one settings section. The title comes already localised.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    // The card's rows, stacked leading-aligned 8 apart.
    QVBoxLayout *content() const { return m_content; }

private:
    class Card;
    QVBoxLayout *m_content;
};

} // namespace korvalt
