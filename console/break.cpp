#include "console/break.h"

namespace console {
namespace {

// Set and read by the program's own one thread only: a signal handler notes the break in its
// device, and the console's services hear of it from there.
bool noted;

}  // namespace

void NoteBreak() {
  noted = true;
}

bool BreakNoted() {
  return noted;
}

bool TakeNotedBreak() {
  bool was = noted;
  noted = false;
  return was;
}

void ForgetBreak() {
  noted = false;
}

}  // namespace console
