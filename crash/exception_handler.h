#pragma once

#include <windows.h>
#include <dbghelp.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace google_breakpad {

// What the C runtime said when it reported an invalid parameter, or which
// kind of call it was; written into the dump as a stream of its own.
struct MDRawAssertionInfo {
  uint16_t expression[128];  // UTF-16, NUL-terminated, cut to fit
  uint16_t function[128];
  uint16_t file[128];
  uint32_t line;
  uint32_t type;  // MDAssertionInfoType
};

enum MDAssertionInfoType : uint32_t {
  MD_ASSERTION_INFO_TYPE_UNKNOWN = 0,
  MD_ASSERTION_INFO_TYPE_INVALID_PARAMETER,
  MD_ASSERTION_INFO_TYPE_PURE_VIRTUAL_CALL
};

// The user stream number under which a dump carries MDRawAssertionInfo.
constexpr ULONG MD_ASSERTION_INFO_STREAM = 0x47670002;

// Catches the crashes of this process and writes a minidump of each into the
// dump folder, named after a fresh GUID (8-4-4-4-12 lowercase hex + ".dmp").
// The dump is written by a thread the handler starts at once, so a crash that
// has used up its own thread's stack can still be dumped; the crashing thread
// waits meanwhile, and a second thread that crashes then waits its turn.
// When the dump folder cannot be written, the dump goes to the temporary
// folder, and the callback is told that folder.
//
// The minidump callback decides: true ends the process at once, quietly,
// with the exception code as its exit code; false passes the crash on to the
// handler that was in place before. Destruction restores those handlers.
class ExceptionHandler {
 public:
  // Asked on the crashing thread before a dump is written; false passes the
  // crash on without one.
  typedef bool (*FilterCallback)(void* context, EXCEPTION_POINTERS* exinfo,
                                 MDRawAssertionInfo* assertion);

  // Runs on the handler thread once the dump has been written (succeeded) or
  // could not be. dump_path is the folder the dump went to; minidump_id the
  // file's name without ".dmp".
  typedef bool (*MinidumpCallback)(const wchar_t* dump_path, const wchar_t* minidump_id,
                                   void* context, EXCEPTION_POINTERS* exinfo,
                                   MDRawAssertionInfo* assertion, bool succeeded);

  enum HandlerType {
    HANDLER_NONE = 0,
    HANDLER_EXCEPTION = 1 << 0,          // SetUnhandledExceptionFilter
    HANDLER_INVALID_PARAMETER = 1 << 1,  // _set_invalid_parameter_handler
    HANDLER_PURECALL = 1 << 2,           // _set_purecall_handler
    HANDLER_ALL = HANDLER_EXCEPTION | HANDLER_INVALID_PARAMETER | HANDLER_PURECALL
  };

  // Dumps are written in-process, as MiniDumpNormal with the exception's
  // thread, record and context.
  ExceptionHandler(const std::wstring& dump_path, FilterCallback filter,
                   MinidumpCallback callback, void* callback_context, int handler_types);
  ~ExceptionHandler();
  ExceptionHandler(const ExceptionHandler&) = delete;
  ExceptionHandler& operator=(const ExceptionHandler&) = delete;

  const std::wstring& dump_path() const { return dump_path_; }

 private:
  enum Kind { kException, kInvalidParameter, kPureCall, kKinds };

  static LONG WINAPI HandleException(EXCEPTION_POINTERS* exinfo);
  static void __cdecl HandleInvalidParameter(const wchar_t* expression, const wchar_t* function,
                                             const wchar_t* file, unsigned int line,
                                             uintptr_t reserved);
  static void __cdecl HandlePureVirtualCall();
  static DWORD WINAPI HandlerThread(void* handler);
  static ExceptionHandler* Current(Kind kind);

  void Install();
  void Uninstall();
  // On the crashing thread: has the handler thread write the dump and call
  // back; true when the crash was handled.
  bool HandleCrash(EXCEPTION_POINTERS* exinfo, MDRawAssertionInfo* assertion);
  // On the handler thread.
  bool WriteDumpAndCallBack();
  bool WriteDump(const std::wstring& folder, const std::wstring& id) const;

  const std::wstring dump_path_;
  const FilterCallback filter_;
  const MinidumpCallback callback_;
  void* const callback_context_;
  int handler_types_;

  // What was in place before, to pass crashes on to and to restore. A
  // previous handler of ours of the same kind is asked directly.
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter_ = nullptr;
  _invalid_parameter_handler previous_invalid_parameter_ = nullptr;
  _purecall_handler previous_purecall_ = nullptr;
  ExceptionHandler* previous_[kKinds] = {};

  korvac::UniqueHandle start_;  // semaphores between crashing and handler thread
  korvac::UniqueHandle done_;
  korvac::UniqueHandle thread_;
  DWORD handler_thread_id_ = 0;
  bool stopping_ = false;

  // One request at a time, under the crash lock.
  DWORD crashing_thread_id_ = 0;
  EXCEPTION_POINTERS* exception_ = nullptr;
  MDRawAssertionInfo* assertion_ = nullptr;
  bool handled_ = false;
};

}  // namespace google_breakpad
