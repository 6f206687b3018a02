// The keyboard break from the moment it is seen until it is taken. The console's output sees
// it when a write gives way to it and the text files when a file operation it cut short says
// so; the console and CheckIo take it from here. Lowest of the console's services: it uses none.
#pragma once

namespace console {

// Notes that the break came; it stays noted until taken.
void NoteBreak();

// Whether a break is noted and not yet taken.
bool BreakNoted();

// True once per noted break: takes it, and nothing is noted afterwards.
bool TakeNotedBreak();

// Forgets a noted break, as at the start.
void ForgetBreak();

}  // namespace console
