// The program's answers to its command line, given before the console starts: the program
// takes no argument but the two that a packaged command is asked first.
#pragma once

namespace dialogue {

// With no argument, returns at once, having written nothing. Otherwise ends the process:
// "--help" writes what the program does, its keys, where a report goes and its exit statuses
// to standard output and ends with 0; "--version" writes the program's name, version and
// licence and ends with 0; anything else is refused in one line on standard error, status 2.
// Written in the locale's language, Russian or English.
void AnswerCommandLine(int argc, const char* const* argv);

}  // namespace dialogue
