// Child program for the process tests: exits with the code given as its last argument, after
// sleeping when the first argument is "sleep".
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) Sleep(3000);
  return argc > 1 ? std::atoi(argv[argc - 1]) : 0;
}
