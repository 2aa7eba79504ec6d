// Keeps what the platform would record about a run out of the user's home:
// the tool writes nothing but the file the user saves.
#pragma once

namespace kestrune::shell {

// Turns off the graphics driver's shader cache and puts every settings object
// in memory, for this process and the web view's helper processes. Call
// first in main, before any thread exists.
void KeepCachesAndSettingsInMemory();

// Keeps the file choosers' settings and list of recent files in memory.
// Call after GTK is initialised, on the main thread, before any dialog; the
// event loop must then be a plain GLib loop, not gtk_main.
void KeepToolkitStateInMemory();

}  // namespace kestrune::shell
