#pragma once

// Beyond the embedding API: why CefInitialize failed, for a client that
// wants to tell its user. libcef.dll exports
//
//   extern "C" int korvac_start_failure(void);
//
// which answers, between a failed CefInitialize and CefShutdown, one of the
// values below (KORVAC_START_OK at any other time). A client finds it by
// name (GetProcAddress), so that it still runs on a runtime without it.
enum korvac_start_failure_t {
  KORVAC_START_OK = 0,
  KORVAC_START_NO_ENGINE = 1,      // no browser engine was found
  KORVAC_START_ENGINE_FAILED = 2,  // one was found but could not be started or reached
};

#define KORVAC_START_FAILURE_EXPORT "korvac_start_failure"
typedef int(__cdecl* korvac_start_failure_function)(void);
