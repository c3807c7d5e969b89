// MessageBoxSdl.h: a one-button alert in a real window, waiting for the user.
// No type of the windowing library appears here.
#pragma once

// True when an alert can be shown to someone: the run has its window open on a
// display. Headless runs, the off-screen and dummy video drivers and runs without
// a window answer false.
bool platformCanShowBlockingAlert();

// Shows title and message with one button and returns once the user has
// dismissed it; true then. Returns false at once, showing nothing, when no alert
// can be shown (see above) or the display refuses one. Null texts are empty.
bool platformShowBlockingAlert(const char* title, const char* message, const char* button);
