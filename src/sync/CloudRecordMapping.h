#pragma once

#include "history/ClipboardItem.h"
#include "platform/CloudDatabase.h"

#include <optional>

namespace korvalt {

// The history entry a zone record stands for; none when its name is no UUID or its "kind" or
// "createdAt" is missing or wrong. A synced entry keeps its content in plain form even when the
// record marks it locked; an "imageData" file that is not a raster image is left out, with a log line.
std::optional<ClipboardItem> fromCloudRecord(const platform::CloudRecord &record);

} // namespace korvalt
