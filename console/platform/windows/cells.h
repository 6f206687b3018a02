// The screen on the console as cells: what the console shows, so that only the rows that
// changed go out, in one call; the part of the screen that the console's window holds; the
// cursor; and the blink, which the console has no attribute for.
#pragma once

#include <windows.h>

#include "console/model/screen.h"
#include "console/platform/windows/console_api.h"

namespace console {

// Draws on `output` through `api` from now on: a window at `origin` in the console's buffer,
// `columns` by `rows`, taken as blank in light grey on black.
void StartCells(ConsoleApi& api, HANDLE output, COORD origin, int columns, int rows);

// The console's window after a resize, at `origin`, `columns` by `rows`: what it shows is not
// known, so the next show draws all of it.
void MoveCellsWindow(COORD origin, int columns, int rows);

// Makes the console show the part of `screen` around its cursor (its cells, colours, cursor
// and bells), sending only the rows that changed; keeps `screen` for the blink.
void ShowScreenCells(const ScreenModel& screen);

// Turns the blink to its other half when its time has come, showing the cells that change.
void TurnBlinkWhenDue();

// How long a wait may last before the blink turns: `limit` when nothing blinks.
DWORD UntilBlinkTurns(DWORD limit);

// Shows the blinking cells lit, so that none is left dark once the console is given back.
void LightBlinkingCells();

}  // namespace console
