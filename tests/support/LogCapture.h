#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <mutex>

namespace korvalt::test {

// Collects the log lines of one category while it lives.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString message;
    };

    explicit LogCapture(const char *category)
        : m_category(category)
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QList<Line> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    QStringList criticalMessages() const
    {
        QStringList messages;
        for (const Line &line : lines()) {
            if (line.type == QtCriticalMsg)
                messages.append(line.message);
        }
        return messages;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *capture = current();
        if (capture && context.category && qstrcmp(context.category, capture->m_category) == 0) {
            std::lock_guard lock(capture->m_mutex);
            capture->m_lines.append({type, message});
        }
    }

    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QList<Line> m_lines;
};

} // namespace korvalt::test
