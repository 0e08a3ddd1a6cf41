#pragma once
// The Flash frame's window: a panel with its text. This setup hosts no Flash player, so a frame
// given a movie takes the road of a missing player: it shows "Unable to play Flash movie", and
// beside it what the movie's header says (the first frame's size, drawn where the movie would
// be, its frame rate and frame count) or why the header cannot be read.
#include <windows.h>

#include "core/message_state.h"
#include "forms/model/form_model.h"

namespace pkw::forms {

// The window class, registered on first use.
const char* FlashFrameClass();

// The frame shows the component: its movie (fileName, set by the data exchange) or its caption;
// the failure text comes from messages.
void ShowFlashFrame(HWND frame, const FormComponent& component, const MessageState& messages);

}  // namespace pkw::forms
