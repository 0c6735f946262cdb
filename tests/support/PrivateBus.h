#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace korvalt::test {

// A session bus of the test's own that can activate nothing.
class PrivateBus {
public:
    explicit PrivateBus(const QTemporaryDir &scratch)
    {
        const QString config = scratch.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
            + QFile::encodeName(scratch.path())
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
              "</policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        QByteArray printed;
        while (!printed.contains('\n') && m_daemon.waitForReadyRead(30000))
            printed += m_daemon.readAllStandardOutput();
        if (printed.contains('\n'))
            address = QString::fromUtf8(printed.trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }

    QString address; // empty when the bus did not start

private:
    QProcess m_daemon;
};

} // namespace korvalt::test
