// The one way the process ends: the normal end, the run-time error stop and the break all
// leave through here.
#pragma once

namespace console {

// Ends the process with `status`, running what was registered to run at exit.
//
// Kept alone in its own file, so that a harness that must outlive the program (the
// whole-program fuzz target) can link its own definition in place of this one.
[[noreturn]] void EndProcess(int status);

}  // namespace console
