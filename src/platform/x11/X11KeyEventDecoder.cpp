#include "platform/x11/X11KeyEventDecoder.h"

#include "platform/x11/KeyCodeMapping.h"

#include <QKeyEvent>

namespace korvalt::platform::x11 {

std::optional<DecodedKey> X11KeyEventDecoder::decode(const QKeyEvent &event) const
{
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode == 0 || scanCode > 0xFF)
        return std::nullopt;
    const auto keyCode = macKeyCodeForXKeycode(static_cast<std::uint8_t>(scanCode));
    if (!keyCode)
        return std::nullopt;
    return DecodedKey {*keyCode, eventFlagsForQtModifiers(event.modifiers())};
}

} // namespace korvalt::platform::x11
