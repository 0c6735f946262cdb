#pragma once

namespace korvalt {

// The two screens of the panel.
enum class ViewState { clipboard, settings };

} // namespace korvalt
