#include "crash/exception_handler.h"

#include <cstdlib>
#include <cwchar>

#include "crash/guid_text.h"

namespace google_breakpad {
namespace {

// The registry of installed handlers, newest first per kind.
SRWLOCK g_registry_lock = SRWLOCK_INIT;
ExceptionHandler* g_current[3] = {};

// Crashes are handled one at a time per process; the thread handling one is
// remembered, so that a fault inside the handling itself is passed on
// instead of waiting for itself.
SRWLOCK g_crash_lock = SRWLOCK_INIT;
volatile DWORD g_handling_thread = 0;

// There is no status of its own for a pure virtual call.
constexpr DWORD kPureVirtualCallCode = STATUS_NONCONTINUABLE_EXCEPTION;

[[noreturn]] void EndProcess(DWORD code) {
  // Nothing of a crashed process may run any more: no DLL detach, no
  // destructors, no error report.
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

void CopyTruncated(uint16_t (&to)[128], const wchar_t* from) {
  size_t i = 0;
  for (; from && from[i] && i + 1 < 128; ++i) to[i] = static_cast<uint16_t>(from[i]);
  to[i] = 0;
}

// The C runtime DLL reports to the handler set in it; MinGW's setters only
// keep a handler for MinGW's getters, since not every msvcrt.dll takes one.
// Both are told, so the handler is found wherever a report is made from.
template <typename Handler>
Handler SetCrtHandler(Handler(__cdecl* toolchain_setter)(Handler), const char* dll_setter,
                      Handler handler) {
  using Setter = Handler(__cdecl*)(Handler);
  if (HMODULE crt = GetModuleHandleW(L"msvcrt.dll")) {
    if (FARPROC found = GetProcAddress(crt, dll_setter)) {
      reinterpret_cast<Setter>(reinterpret_cast<void*>(found))(handler);
    }
  }
  return toolchain_setter(handler);
}

std::wstring TemporaryFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring folder(path, length);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

ExceptionHandler::ExceptionHandler(const std::wstring& dump_path, FilterCallback filter,
                                   MinidumpCallback callback, void* callback_context,
                                   int handler_types)
    : dump_path_(dump_path),
      filter_(filter),
      callback_(callback),
      callback_context_(callback_context),
      handler_types_(handler_types & HANDLER_ALL) {
  start_.reset(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  done_.reset(CreateSemaphoreW(nullptr, 0, 1, nullptr));
  if (start_ && done_) {
    thread_.reset(CreateThread(nullptr, 0, HandlerThread, this, 0, &handler_thread_id_));
  }
  // Without its thread the handler could write no dump: it then takes
  // nothing over.
  if (!thread_) handler_types_ = HANDLER_NONE;
  Install();
}

ExceptionHandler::~ExceptionHandler() {
  Uninstall();
  if (thread_) {
    stopping_ = true;
    ReleaseSemaphore(start_.get(), 1, nullptr);
    WaitForSingleObject(thread_.get(), INFINITE);
  }
}

void ExceptionHandler::Install() {
  AcquireSRWLockExclusive(&g_registry_lock);
  if (handler_types_ & HANDLER_EXCEPTION) {
    previous_filter_ = SetUnhandledExceptionFilter(HandleException);
    previous_[kException] = g_current[kException];
    g_current[kException] = this;
  }
  if (handler_types_ & HANDLER_INVALID_PARAMETER) {
    previous_invalid_parameter_ = SetCrtHandler(_set_invalid_parameter_handler,
                                                "_set_invalid_parameter_handler",
                                                &HandleInvalidParameter);
    previous_[kInvalidParameter] = g_current[kInvalidParameter];
    g_current[kInvalidParameter] = this;
  }
  if (handler_types_ & HANDLER_PURECALL) {
    previous_purecall_ = SetCrtHandler(_set_purecall_handler, "_set_purecall_handler",
                                       &HandlePureVirtualCall);
    previous_[kPureCall] = g_current[kPureCall];
    g_current[kPureCall] = this;
  }
  ReleaseSRWLockExclusive(&g_registry_lock);
}

void ExceptionHandler::Uninstall() {
  AcquireSRWLockExclusive(&g_registry_lock);
  for (int kind = 0; kind < kKinds; ++kind) {
    if (!(handler_types_ & (1 << kind))) continue;
    if (g_current[kind] == this) {
      // The newest handler of its kind: put back what was there before.
      if (kind == kException) SetUnhandledExceptionFilter(previous_filter_);
      if (kind == kInvalidParameter) {
        SetCrtHandler(_set_invalid_parameter_handler, "_set_invalid_parameter_handler",
                      previous_invalid_parameter_);
      }
      if (kind == kPureCall) {
        SetCrtHandler(_set_purecall_handler, "_set_purecall_handler", previous_purecall_);
      }
      g_current[kind] = previous_[kind];
      continue;
    }
    // Destroyed out of order: the handler installed after this one now
    // passes crashes on to what this one would have.
    for (ExceptionHandler* later = g_current[kind]; later; later = later->previous_[kind]) {
      if (later->previous_[kind] != this) continue;
      later->previous_[kind] = previous_[kind];
      if (kind == kException) later->previous_filter_ = previous_filter_;
      if (kind == kInvalidParameter) later->previous_invalid_parameter_ = previous_invalid_parameter_;
      if (kind == kPureCall) later->previous_purecall_ = previous_purecall_;
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_registry_lock);
}

ExceptionHandler* ExceptionHandler::Current(Kind kind) {
  AcquireSRWLockShared(&g_registry_lock);
  ExceptionHandler* handler = g_current[kind];
  ReleaseSRWLockShared(&g_registry_lock);
  return handler;
}

// This runs on the crashing thread, possibly with its stack used up: it
// does no more than hand the crash to the handler thread and wait.
LONG WINAPI ExceptionHandler::HandleException(EXCEPTION_POINTERS* exinfo) {
  for (ExceptionHandler* handler = Current(kException); handler;
       handler = handler->previous_[kException]) {
    if (handler->HandleCrash(exinfo, nullptr)) EndProcess(exinfo->ExceptionRecord->ExceptionCode);
    if (!handler->previous_[kException]) {
      return handler->previous_filter_ ? handler->previous_filter_(exinfo)
                                       : EXCEPTION_CONTINUE_SEARCH;
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The C runtime reports an invalid parameter by this call, not by an
// exception: the dump gets a record made up here, pointing at the reporting
// function, and the runtime's words in the assertion stream.
void __cdecl ExceptionHandler::HandleInvalidParameter(const wchar_t* expression,
                                                      const wchar_t* function,
                                                      const wchar_t* file, unsigned int line,
                                                      uintptr_t reserved) {
  MDRawAssertionInfo assertion{};
  CopyTruncated(assertion.expression, expression);
  CopyTruncated(assertion.function, function);
  CopyTruncated(assertion.file, file);
  assertion.line = line;
  assertion.type = MD_ASSERTION_INFO_TYPE_INVALID_PARAMETER;
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = STATUS_INVALID_CRUNTIME_PARAMETER;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  EXCEPTION_POINTERS exinfo{&record, &context};

  for (ExceptionHandler* handler = Current(kInvalidParameter); handler;
       handler = handler->previous_[kInvalidParameter]) {
    if (handler->HandleCrash(&exinfo, &assertion)) EndProcess(record.ExceptionCode);
    if (!handler->previous_[kInvalidParameter] && handler->previous_invalid_parameter_) {
      handler->previous_invalid_parameter_(expression, function, file, line, reserved);
      return;
    }
  }
  // As the runtime itself does when no handler is set.
  EndProcess(record.ExceptionCode);
}

void __cdecl ExceptionHandler::HandlePureVirtualCall() {
  MDRawAssertionInfo assertion{};
  assertion.type = MD_ASSERTION_INFO_TYPE_PURE_VIRTUAL_CALL;
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kPureVirtualCallCode;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  EXCEPTION_POINTERS exinfo{&record, &context};

  for (ExceptionHandler* handler = Current(kPureCall); handler;
       handler = handler->previous_[kPureCall]) {
    if (handler->HandleCrash(&exinfo, &assertion)) EndProcess(record.ExceptionCode);
    if (!handler->previous_[kPureCall] && handler->previous_purecall_) {
      handler->previous_purecall_();
      break;
    }
  }
  // A pure virtual call cannot go on.
  EndProcess(record.ExceptionCode);
}

bool ExceptionHandler::HandleCrash(EXCEPTION_POINTERS* exinfo, MDRawAssertionInfo* assertion) {
  const DWORD self = GetCurrentThreadId();
  if (self == handler_thread_id_ || g_handling_thread == self) return false;
  if (filter_ && !filter_(callback_context_, exinfo, assertion)) return false;

  AcquireSRWLockExclusive(&g_crash_lock);
  g_handling_thread = self;
  crashing_thread_id_ = self;
  exception_ = exinfo;
  assertion_ = assertion;
  handled_ = false;
  bool handled = false;
  if (ReleaseSemaphore(start_.get(), 1, nullptr) &&
      WaitForSingleObject(done_.get(), INFINITE) == WAIT_OBJECT_0) {
    handled = handled_;
  }
  g_handling_thread = 0;
  ReleaseSRWLockExclusive(&g_crash_lock);
  return handled;
}

DWORD WINAPI ExceptionHandler::HandlerThread(void* parameter) {
  auto* handler = static_cast<ExceptionHandler*>(parameter);
  for (;;) {
    WaitForSingleObject(handler->start_.get(), INFINITE);
    if (handler->stopping_) return 0;
    handler->handled_ = handler->WriteDumpAndCallBack();
    ReleaseSemaphore(handler->done_.get(), 1, nullptr);
  }
}

bool ExceptionHandler::WriteDumpAndCallBack() {
  const std::wstring id = korvac::NewGuidText();
  std::wstring folder = dump_path_;
  bool written = !id.empty() && WriteDump(folder, id);
  if (!written && !id.empty()) {
    // A folder that cannot be written (a program started from read-only
    // media, say) must not cost the report.
    const std::wstring temporary = TemporaryFolder();
    if (!temporary.empty() && WriteDump(temporary, id)) {
      folder = temporary;
      written = true;
    }
  }
  if (!callback_) return written;
  return callback_(folder.c_str(), id.c_str(), callback_context_, exception_, assertion_, written);
}

bool ExceptionHandler::WriteDump(const std::wstring& folder, const std::wstring& id) const {
  const std::wstring path = folder + L"\\" + id + L".dmp";
  korvac::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // Some dbghelp versions (Wine's) enumerate the process's modules through
  // the symbol handler, loading every module's debug information unless
  // told to defer that: tens of seconds for a process with large modules.
  // A dump needs none of it.
  SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);
  MINIDUMP_EXCEPTION_INFORMATION exception{crashing_thread_id_, exception_, FALSE};
  MINIDUMP_USER_STREAM stream{MD_ASSERTION_INFO_STREAM, sizeof(MDRawAssertionInfo), assertion_};
  MINIDUMP_USER_STREAM_INFORMATION streams{1, &stream};
  const bool written =
      MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal,
                        exception_ ? &exception : nullptr, assertion_ ? &streams : nullptr,
                        nullptr);
  file.reset();
  // Half a dump is no dump: it would only be uploaded as one.
  if (!written) DeleteFileW(path.c_str());
  return written;
}

}  // namespace google_breakpad

// Pure virtual calls in code built by GCC end in its runtime's
// __cxa_pure_virtual, which aborts with no report. They go to the handler set
// with _set_purecall_handler instead, as calls from Microsoft-built code do
// through the C runtime's _purecall; so do calls of deleted virtual
// functions. Defining both keeps GCC's own definitions out of the link.
extern "C" {
int __cdecl _purecall(void);
[[noreturn]] void __cxa_pure_virtual() {
  const _purecall_handler handler = _set_purecall_handler(nullptr);
  _set_purecall_handler(handler);
  if (handler) handler();
  _purecall();  // no handler: the runtime's own message and exit
  std::abort();
}
[[noreturn]] void __cxa_deleted_virtual() { __cxa_pure_virtual(); }
}
