#pragma once

#include "platform/SharePicker.h"

#include <QList>

#include <utility>

namespace korvalt::platform {

// Scripted share picker for tests: every object is offered `offered`; requests and performed
// actions are recorded, and `performSucceeds` is the answer of every perform.
class FakeSharePicker final : public SharePicker {
public:
    QList<ShareAction> actionsFor(const ShareObject &object) override
    {
        asked.append(object);
        return offered;
    }
    bool perform(ShareAction action, const ShareObject &object) override
    {
        performed.append({action, object});
        return performSucceeds;
    }

    QList<ShareAction> offered {ShareAction::openLink};
    bool performSucceeds = true;
    QList<ShareObject> asked;
    QList<std::pair<ShareAction, ShareObject>> performed;
};

} // namespace korvalt::platform
