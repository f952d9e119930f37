#include <windows.h>

// The client's behaviour arrives with the browser runtime; until then the
// program only carries its resources.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
