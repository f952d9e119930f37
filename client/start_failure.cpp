/*
 * Turns a failed runtime start into a reason, a log line and a message box. RuntimeStartFailure
 * asks the runtime through an optional export. main passes the result to LogStartFailure and,
 * after shutdown, to ShowStartFailure, which blocks until the user closes the box.
 */
#include "client/start_failure.h"

#include <windows.h>

#include "include/base/cef_logging.h"
#include "include/korvac_start_failure.h"

namespace korvac {

StartFailure RuntimeStartFailure() {
  // Not part of the embedding API: looked up by name, so the client still
  // runs on a runtime without it.
  const HMODULE runtime = GetModuleHandleW(L"libcef.dll");
  const auto query = runtime ? reinterpret_cast<korvac_start_failure_function>(
                                   reinterpret_cast<void*>(
                                       GetProcAddress(runtime, KORVAC_START_FAILURE_EXPORT)))
                             : nullptr;
  // A missing module or export counts as KORVAC_START_OK. That and any code not listed fall to
  // kUnknown, so an unclear answer never names a specific cause.
  switch (query ? query() : KORVAC_START_OK) {
    case KORVAC_START_NO_ENGINE:
      return StartFailure::kNoEngine;
    case KORVAC_START_ENGINE_FAILED:
      return StartFailure::kEngineFailed;
    default:
      return StartFailure::kUnknown;
  }
}

void LogStartFailure(StartFailure reason) {
  switch (reason) {
    case StartFailure::kNoEngine:
      LOG(ERROR) << "Korvac cannot start: no browser engine was found";
      break;
    case StartFailure::kEngineFailed:
      LOG(ERROR) << "Korvac cannot start: the browser engine could not be started";
      break;
    case StartFailure::kUnknown:
      LOG(ERROR) << "Korvac cannot start: the browser runtime did not initialise";
      break;
  }
}

void ShowStartFailure(StartFailure reason, const std::wstring& log_file) {
  std::wstring text = L"Korvaria 无法启动：";
  switch (reason) {
    case StartFailure::kNoEngine:
      text += L"找不到浏览器内核。\n请先安装 Google Chrome 或 Microsoft Edge。";
      break;
    case StartFailure::kEngineFailed:
      text += L"浏览器内核未能启动。";
      break;
    case StartFailure::kUnknown:
      text += L"浏览器组件未能初始化。";
      break;
  }
  // The log path goes last, on its own line, so the user can find the runtime's log file.
  text += L"\n\n详细信息见日志：\n" + log_file;
  MessageBoxW(nullptr, text.c_str(), L"Korvaria", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace korvac
