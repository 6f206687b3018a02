// The yardstick for start-up: a static program that shows the bytes it is given (those the
// program shows up to its first prompt) on its terminal and waits for a key.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1) (void)!write(STDOUT_FILENO, argv[1], std::strlen(argv[1]));
  char key;
  (void)!read(STDIN_FILENO, &key, 1);
}
