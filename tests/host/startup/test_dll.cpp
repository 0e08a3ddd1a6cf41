// A stripped DLL for the appended-data tests: LoadLibrary only needs it to be an image.
extern "C" __declspec(dllexport) int SetupHostTestValue() { return 42; }
