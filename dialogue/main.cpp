// The program's entry: start the console, then run the dialogue.
#include "console/runtime.h"
#include "dialogue/driver.h"

int main() {
  console::InitConsole();
  dialogue::RunProgram();
}
