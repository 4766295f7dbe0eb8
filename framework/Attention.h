#pragma once
// Calling the user to a form whose window may be minimised, rolled up or
// behind another program: the flashing caption and taskbar button, and the
// system's warning sound.
//
// Thread contract: main thread only.
#include "framework/Forms.h"

namespace vcl {

// Flashes the form's caption and taskbar button until called again with
// false; the flashing goes on while another window is active or the form is
// minimised. Nothing happens while the form has no window.
void FlashForm(const TForm& form, bool flashing);

// The system's warning sound, played without waiting for it to end.
void PlayWarningSound();

}  // namespace vcl
