#include "engine_process.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "common/text.h"
#include "devtools_client.h"
#include "include/base/cef_logging.h"

namespace korvac::runtime {
namespace {

using WineUnixFileName = char*(__cdecl*)(const wchar_t*);

WineUnixFileName WineConverter() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<WineUnixFileName>(
                      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                : nullptr;
}

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring AppPath(const wchar_t* exe) {
  std::wstring key =
      std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
            ERROR_SUCCESS &&
        FileExists(value))
      return value;
  }
  return {};
}

// Reads "port\n/devtools/browser/<id>\n" once the engine has written it.
bool ReadActivePort(const std::wstring& file, int* port, std::wstring* path) {
  UniqueFileHandle h(CreateFileW(file.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  char buffer[512] = {};
  DWORD read = 0;
  if (!ReadFile(h.get(), buffer, sizeof(buffer) - 1, &read, nullptr)) return false;
  std::istringstream in(std::string(buffer, read));
  std::string port_line, path_line;
  if (!std::getline(in, port_line) || !std::getline(in, path_line)) return false;
  if (path_line.rfind("/devtools/browser/", 0) != 0) return false;
  int value = atoi(port_line.c_str());
  if (value <= 0 || value > 65535) return false;
  *port = value;
  *path = Utf8ToWide(path_line);
  return true;
}

// An engine that outlived the program that started it (which crashed, or was
// ended where the engine could not be: Wine cannot end a host program) still
// holds the profile, and a new engine on it would give way to it. It is asked
// to close through the DevTools port it left in the profile.
void CloseLeftoverEngine(const std::wstring& port_file) {
  int port = 0;
  std::wstring path;
  if (!ReadActivePort(port_file, &port, &path)) return;
  DevToolsClient leftover;
  if (!leftover.Connect(port, path)) return;  // the port is dead: nothing left
  leftover.Start([](const std::string&, const Json&, const std::string&) {}, [] {});
  LOG(WARNING) << "Closing a browser engine left running on this profile by an earlier run";
  Json ignored;
  leftover.Call("Browser.close", Json::object(), "", &ignored, 3000);
  for (int i = 0; i < 500 && leftover.connected(); ++i) Sleep(10);
  leftover.Close();
}

}  // namespace

bool EngineProcess::UnderWine() { return WineConverter() != nullptr; }

std::wstring EngineProcess::EnginePath(const std::wstring& windows_path) {
  WineUnixFileName convert = WineConverter();
  if (!convert) return windows_path;
  char* unix_path = convert(windows_path.c_str());
  if (!unix_path) return windows_path;
  std::wstring out = Utf8ToWide(unix_path);
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

std::wstring EngineProcess::FindEngine() {
  wchar_t configured[MAX_PATH * 2] = {};
  if (GetEnvironmentVariableW(L"KORVAC_ENGINE", configured, MAX_PATH * 2) > 0) {
    // The engine asked for, or none: another would not be what was asked.
    if (FileExists(configured)) return configured;
    LOG(ERROR) << "KORVAC_ENGINE names no file: " << WideToUtf8(configured);
    return {};
  }
  if (UnderWine()) {
    for (const wchar_t* candidate : {L"Z:\\usr\\lib\\chromium\\chromium", L"Z:\\usr\\bin\\chromium",
                                     L"Z:\\usr\\bin\\google-chrome"}) {
      if (FileExists(candidate)) return candidate;
    }
  }
  for (const wchar_t* exe : {L"chrome.exe", L"msedge.exe"}) {
    std::wstring path = AppPath(exe);
    if (!path.empty()) return path;
  }
  return {};
}

bool EngineProcess::Start(CefRefPtr<CommandLineImpl> command_line, const std::wstring& profile,
                          DWORD timeout_ms) {
  std::wstring port_file = profile + L"\\DevToolsActivePort";
  CloseLeftoverEngine(port_file);
  DeleteFileW(port_file.c_str());  // a stale file from an earlier run names a dead port
  // A wrapper the client prepended (a debugger, say) is what starts.
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::wstring program = argv.front().ToWString();
  std::wstring line = command_line->GetCommandLineString().ToWString();
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi)) {
    LOG(ERROR) << "The browser engine could not be started (error " << GetLastError() << ")";
    return false;
  }
  CloseHandle(pi.hThread);
  process_.reset(pi.hProcess);

  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    if (ReadActivePort(port_file, &port_, &browser_path_)) return true;
    if (WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_.get(), &code);
      LOG(ERROR) << "The browser engine ended during start-up (exit code " << code << ")";
      process_.reset();
      return false;
    }
    Sleep(10);
  }
  LOG(ERROR) << "The browser engine did not open its DevTools port within " << timeout_ms << " ms";
  Terminate();
  return false;
}

void EngineProcess::Terminate() {
  if (process_) TerminateProcess(process_.get(), 1);
  process_.reset();
}

}  // namespace korvac::runtime
