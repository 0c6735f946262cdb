#include "platform/linux/XdgDesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvalt::platform {

namespace {

struct KnownSettings {
    const char *desktop = nullptr; // as XDG_CURRENT_DESKTOP names it, compared without case
    const char *program = nullptr;
    QStringList arguments;
};

const KnownSettings knownKeyboardSettings[] = {
    {"GNOME", "gnome-control-center", {QStringLiteral("keyboard")}},
    {"KDE", "systemsettings", {QStringLiteral("kcm_keyboard")}},
    {"XFCE", "xfce4-keyboard-settings", {}},
    {"X-Cinnamon", "cinnamon-settings", {QStringLiteral("keyboard")}},
    {"MATE", "mate-keyboard-properties", {}},
};

// The first desktop of the list with a known, installed keyboard settings program.
std::optional<XdgDesktopSettings::Command> keyboardCommand(
    const QString &currentDesktop, const XdgDesktopSettings::ProgramFinder &findProgram)
{
    for (const QString &desktop : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const KnownSettings &known : knownKeyboardSettings) {
            if (desktop.compare(QLatin1String(known.desktop), Qt::CaseInsensitive) != 0)
                continue;
            const QString path = findProgram(QString::fromLatin1(known.program));
            if (!path.isEmpty())
                return XdgDesktopSettings::Command {path, known.arguments};
        }
    }
    return std::nullopt;
}

} // namespace

XdgDesktopSettings::XdgDesktopSettings()
    : XdgDesktopSettings(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString &name) { return QStandardPaths::findExecutable(name); },
        [](const Command &command) { return QProcess::startDetached(command.program, command.arguments); })
{
}

XdgDesktopSettings::XdgDesktopSettings(const QString &currentDesktop, const ProgramFinder &findProgram, Starter start)
    : m_keyboard(keyboardCommand(currentDesktop, findProgram))
    , m_start(std::move(start))
{
}

bool XdgDesktopSettings::openKeyboardSettings()
{
    return m_keyboard && m_start(*m_keyboard);
}

} // namespace korvalt::platform
