// The program's entry: start the console, then run the dialogue.
#include "console/console.h"
#include "dialogue/driver.h"

int main() {
  console::InitConsole();
  dialogue::RunProgram();
}
