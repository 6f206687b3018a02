// The yardstick for start-up: a program that shows one line on its terminal and waits.
#include <unistd.h>

int main() {
  (void)!write(STDOUT_FILENO, "ready\r\n", 7);
  char key;
  (void)!read(STDIN_FILENO, &key, 1);
}
