#pragma once
// What the program puts in place for its screens when it starts, in one call: the program, the
// screen sweep and every benchmark that shows a screen make it, so that each runs the screens as
// the program runs them.
//  - every screen registered by its class name: the subsystems' (RegisterProgramScreens), then
//    the core's where nothing stands in for them (RegisterCoreScreens);
//  - the program's own message box for every box (with the skins of the program folder);
//  - labels fitted to their room, one size for the labels of a row or column;
//  - database errors shown in that message box, also those raised on worker threads.
// Call on the user-interface thread after ui::Init; a caller that must not wait for an operator
// (a benchmark) installs its own message-box answer afterwards.
void InstallProgramScreens();

// The subsystems' screens that the menus open by class name (part of InstallProgramScreens).
void RegisterProgramScreens();
