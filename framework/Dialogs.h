#pragma once
// Modal message boxes of the framework. Both run a modal loop on the main
// thread, in which pending synchronised calls keep running. While the
// session ends neither shows anything: the system ends the process soon
// after, a box would hold up the end ("This app is preventing shutdown"),
// and no one is left to read it.
#include <string>

namespace vcl {

// Centred on the screen, OK button, no icon, the application's title as caption.
void ShowMessage(const std::string& text);

// The framework's error box: error icon, OK button, the application's title
// as caption, the message followed by a full stop unless it ends in one.
void ShowErrorMessage(const std::string& message);

}  // namespace vcl
