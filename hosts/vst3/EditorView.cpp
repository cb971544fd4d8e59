// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorView.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace vst3host
{

// Prepares a plug-in's editor view before any window exists, returning it only when it supports
// the platform, takes the scale and reports a size.
bool setContentScale (IPlugView& view, double scale)
{
    // Querying gives null when the view does not implement content scaling, which counts as not
    // taking the scale.
    FUnknownPtr<IPlugViewContentScaleSupport> scaling (&view);
    return scaling != nullptr && scaling->setContentScaleFactor ((IPlugViewContentScaleSupport::ScaleFactor) scale) == kResultTrue;
}

IPtr<IPlugView> createEditorView (Vst::IEditController& controller, FIDString platformType, double scale,
                                  ViewRect& size, std::string& error)
{
    // createView() hands over a reference, which owned() adopts without adding another, so a view
    // rejected below is released on return.
    auto view = owned (controller.createView (Vst::ViewType::kEditor));

    // The order matters: the scale comes before getSize(), so the size read is the one for that
    // scale. A scale of 0 or less skips that step.
    if (view == nullptr)
        error = "createView (\"editor\") gave no view";
    else if (view->isPlatformTypeSupported (platformType) != kResultTrue)
        error = std::string (platformType) + " not supported";
    else if (scale > 0.0 && ! setContentScale (*view, scale))
        error = "the view does not take the host's scale";
    else if (view->getSize (&size) != kResultOk)
        error = "getSize failed";
    else
        return view;

    return nullptr;
}

} // namespace vst3host
