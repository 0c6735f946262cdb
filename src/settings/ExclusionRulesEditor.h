#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvalt {

class ExclusionSettings;

// The excluded applications: a hint, the identifiers in ascending order each with a delete button
// (or a line saying there are none), and a field with an add button. Every change is written
// straight into the shared set, which stores it.
class ExclusionRulesEditor : public QWidget {
    Q_OBJECT
public:
    explicit ExclusionRulesEditor(ExclusionSettings &settings, QWidget *parent = nullptr);

    // The add action of Return and the add button: the trimmed input, when not blank, is added and
    // the field emptied; blank input is left as typed, and input that cannot name an application
    // too, with the reason below the field.
    void submit();
    void remove(const QString &identifier);

    QLineEdit *input() const { return m_input; }
    // The reason the last input was refused; hidden while there is none.
    QLabel *refusal() const { return m_refusal; }
    // The identifiers as the rows show them, top to bottom.
    QStringList rows() const;

private:
    void rebuildRows();

    ExclusionSettings &m_settings;
    QVBoxLayout *m_rows;
    QLineEdit *m_input;
    QLabel *m_refusal;
};

} // namespace korvalt
