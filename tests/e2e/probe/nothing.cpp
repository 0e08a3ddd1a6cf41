// A program that does nothing: the latency benchmark measures Wine's own process start with it.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
