#include <windows.h>

// The uninstaller's wizard and cleanup are not built yet.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
