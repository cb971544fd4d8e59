// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What every editor host does before it makes a window: the view under "editor", for the
// platform's window type, at the host's scale, and the size it asks for.

#include "Vst3Host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <string>

namespace vst3host
{

/** Gives the view the host's content scale; false when it does not take it. */
bool setContentScale (IPlugView& view, double scale);

/** Creates the controller's view under "editor" for the platform type, gives it the host's scale
    when above 0, and reads the size it asks for; null, with the reason, when any step fails. */
IPtr<IPlugView> createEditorView (Vst::IEditController& controller, FIDString platformType, double scale,
                                  ViewRect& size, std::string& error);

} // namespace vst3host
