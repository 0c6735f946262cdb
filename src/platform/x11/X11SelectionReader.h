#pragma once

#include "platform/Pasteboard.h"

#include <memory>

namespace korvalt::platform::x11 {

// Reads another client's CLIPBOARD selection over a display connection of its own, on a thread of
// its own, so an owner that answers slowly or never costs the caller no more than the wait it
// grants. It asks in the order capture looks (the offered types; a marker or password hint; file
// URLs; an image and the text offered with it; text) and stops where the rest cannot matter.
// Finished content that the caller no longer waited for goes back through the main queue.
class X11SelectionReader {
public:
    struct Limits {
        qsizetype maximumTextBytes;
        qsizetype maximumDataBytes;
        // Offered types beyond this many are not looked at.
        int maximumTargets;
        // An owner that shows no progress for this long is given up.
        std::chrono::milliseconds answerTimeout;
        // One change, every request together.
        std::chrono::milliseconds readTimeout;
    };

    // The image types worth asking for, in the MIME names owners offer them by.
    X11SelectionReader(Limits limits, const QStringList &imageTypes);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader &) = delete;
    X11SelectionReader &operator=(const X11SelectionReader &) = delete;

    std::optional<PasteboardContent> read(std::chrono::milliseconds wait, Pasteboard::LateContent late);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace korvalt::platform::x11
