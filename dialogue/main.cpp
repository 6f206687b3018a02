// The program's entry: answer the command line, start the console, then run the dialogue.
#include "console/runtime.h"
#include "dialogue/command_line.h"
#include "dialogue/driver.h"

int main(int argc, char** argv) {
  dialogue::AnswerCommandLine(argc, argv);
  console::InitConsole();
  dialogue::RunProgram();
}
