// Child program for the process tests: exits with the code given as its last argument, after
// sleeping when the first argument is "sleep": 3 s, or the milliseconds that follow it when a
// code comes after them.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) Sleep(argc > 3 ? static_cast<DWORD>(std::atoi(argv[2])) : 3000);
  return argc > 1 ? std::atoi(argv[argc - 1]) : 0;
}
