#pragma once

#include "platform/DesktopSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvalt::platform {

// The settings programs of the desktop named by XDG_CURRENT_DESKTOP. A program is used only when
// it is installed; it is started directly (no shell) with fixed arguments.
class XdgDesktopSettings final : public DesktopSettings {
public:
    struct Command {
        QString program; // absolute path
        QStringList arguments;

        bool operator==(const Command &) const = default;
    };
    // The absolute path of an installed program, empty when there is none.
    using ProgramFinder = std::function<QString(const QString &name)>;
    using Starter = std::function<bool(const Command &command)>;

    // The session's desktop, its installed programs and a detached start.
    XdgDesktopSettings();
    // currentDesktop: the value of XDG_CURRENT_DESKTOP (names separated by colons).
    XdgDesktopSettings(const QString &currentDesktop, const ProgramFinder &findProgram, Starter start);

    bool hasKeyboardSettings() const override { return m_keyboard.has_value(); }
    bool openKeyboardSettings() override;

    const std::optional<Command> &keyboardSettingsCommand() const { return m_keyboard; }

private:
    std::optional<Command> m_keyboard;
    Starter m_start;
};

} // namespace korvalt::platform
