// The program's entry: answer the command line (where the build has one: the page's has none),
// start the console, then run the dialogue.
#include "console/runtime.h"
#include "dialogue/command_line.h"
#include "dialogue/driver.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifndef DOPKOD_WITHOUT_COMMAND_LINE
  dialogue::AnswerCommandLine(argc, argv);
#endif
  console::InitConsole();
  dialogue::RunProgram();
}
