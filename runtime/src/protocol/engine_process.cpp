#include "protocol/engine_process.h"

#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "common/text.h"
#include "include/base/cef_logging.h"
#include "protocol/child_descriptors.h"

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

// Wine hands a Linux program the Unix descriptors behind the standard input
// and output handles given to CreateProcess, which a socket has and a Wine
// pipe does not (a pipe arrives as /dev/null). So under Wine the engine
// wrapper's lifeline is a connected pair of loopback sockets: the listening
// socket lives only until its connection is accepted, and a connection from
// any socket but the runtime's own is refused, so no other program gets an
// end.
bool ConnectedSocketPair(UniqueSocket* ours, UniqueSocket* theirs) {
  auto make = [] {
    return UniqueSocket(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  };
  UniqueSocket listener = make();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(address);
  if (!listener || bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener.get(), SOMAXCONN) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return false;
  UniqueSocket client = make();
  sockaddr_in local = {};
  size = sizeof(local);
  if (!client || connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(client.get(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
    return false;
  for (int refused = 0; refused < 16; ++refused) {
    sockaddr_in peer = {};
    size = sizeof(peer);
    UniqueSocket accepted(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &size));
    if (!accepted) return false;
    if (peer.sin_port == local.sin_port && peer.sin_addr.s_addr == local.sin_addr.s_addr) {
      // Messages are short and each waits for its answer.
      BOOL no_delay = TRUE;
      for (SOCKET s : {client.get(), accepted.get()})
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
                   sizeof(no_delay));
      *ours = std::move(client);
      *theirs = std::move(accepted);
      return true;
    }
    LOG(WARNING) << "Refused a connection of another program to the engine's pipe";
  }
  return false;
}

using WineDosFileName = wchar_t*(__cdecl*)(const char*);

// The runtime's ends of the engine's pipe under Wine, the named pipes "in"
// and "out" of the directory dir, opened for synchronous I/O once the
// wrapper says on the lifeline that they are ready (an "r" within the
// engine's start-up time); the wrapper is told "o" when both are open.
bool OpenWrapperPipes(SOCKET lifeline, const std::string& dir, UniqueFileHandle* to_engine,
                      UniqueFileHandle* from_engine) {
  constexpr long kWrapperTimeoutS = 30;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(lifeline, &readable);
  timeval wait = {kWrapperTimeoutS, 0};
  char ready = 0;
  if (select(0, &readable, nullptr, nullptr, &wait) != 1 || recv(lifeline, &ready, 1, 0) != 1 ||
      ready != 'r')
    return false;
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto to_dos = kernel ? reinterpret_cast<WineDosFileName>(reinterpret_cast<void*>(
                             GetProcAddress(kernel, "wine_get_dos_file_name")))
                       : nullptr;
  wchar_t* dos = to_dos ? to_dos(dir.c_str()) : nullptr;
  if (!dos) return false;
  const UniqueProcessHeap owned(dos);
  const std::wstring base = dos;
  to_engine->reset(CreateFileW((base + L"\\in").c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  from_engine->reset(CreateFileW((base + L"\\out").c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  return *to_engine && *from_engine && send(lifeline, "o", 1, 0) == 1;
}

std::wstring RandomHex() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return {};
  std::wstring out;
  for (unsigned char b : bytes) {
    wchar_t text[3];
    swprintf(text, 3, L"%02x", b);
    out += text;
  }
  return out;
}

// One direction of the engine's pipe on Windows: a named pipe of a random
// name with a single instance, our end overlapped, the engine's end opened
// inheritable at once and checked to be held by this process.
bool PipePair(const std::wstring& name, bool to_engine, UniqueFileHandle* ours,
              UniqueFileHandle* theirs) {
  ours->reset(CreateNamedPipeW(
      name.c_str(),
      (to_engine ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
          FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 16, 1 << 16, 0, nullptr));
  if (!*ours) return false;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  theirs->reset(CreateFileW(name.c_str(), to_engine ? GENERIC_READ : GENERIC_WRITE, 0,
                            &inheritable, OPEN_EXISTING, 0, nullptr));
  ULONG client = 0;
  return *theirs && GetNamedPipeClientProcessId(ours->get(), &client) &&
         client == GetCurrentProcessId();
}

// A process's start-up attribute list of `count` attributes; get() is null
// when it could not be made.
class AttributeList {
 public:
  explicit AttributeList(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    memory_.resize(size);
    made_ = size != 0 && InitializeProcThreadAttributeList(raw(), count, 0, &size);
  }
  ~AttributeList() {
    if (made_) DeleteProcThreadAttributeList(raw());
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() { return made_ ? raw() : nullptr; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST raw() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
  }

  std::vector<BYTE> memory_;
  bool made_ = false;
};

}  // namespace

bool EngineProcess::UnderWine() { return WineConverter() != nullptr; }

std::wstring EngineProcess::EnginePath(const std::wstring& windows_path) {
  std::wstring out;
  return ToEnginePath(windows_path, &out) ? out : windows_path;
}

bool EngineProcess::ToEnginePath(const std::wstring& windows_path, std::wstring* engine_path) {
  WineUnixFileName convert = WineConverter();
  if (!convert) {
    *engine_path = windows_path;
    return true;
  }
  char* unix_path = convert(windows_path.c_str());
  if (!unix_path) return false;
  const UniqueProcessHeap owned(unix_path);  // the converter's, on the process heap
  *engine_path = Utf8ToWide(unix_path);
  return !engine_path->empty();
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

EngineProcess::~EngineProcess() { Terminate(); }

bool EngineProcess::Start(CefRefPtr<CommandLineImpl> command_line, PipeChannel* channel) {
  bool started = UnderWine() ? StartUnderWine(command_line, channel)
                             : StartOnWindows(command_line, channel);
  if (!started) LOG(ERROR) << "The browser engine could not be started (error " << GetLastError() << ")";
  return started;
}

bool EngineProcess::StartUnderWine(CefRefPtr<CommandLineImpl> command_line,
                                   PipeChannel* channel) {
  if (!winsock_) winsock_.emplace();
  if (!winsock_->ok()) {
    winsock_.reset();
    return false;
  }
  UniqueSocket lifeline, wrapper_lifeline;
  if (!ConnectedSocketPair(&lifeline, &wrapper_lifeline)) return false;
  HANDLE wrapper_end = reinterpret_cast<HANDLE>(wrapper_lifeline.get());
  SetHandleInformation(wrapper_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  // The engine reads the protocol from descriptor 3 and writes it to 4.
  // Those are host pipes, which Wine reads and writes in this process; each
  // read or write of a socket would be a round trip through Wine's server,
  // three or four for a read that waits, and a bridge call makes several.
  // A Perl wrapper (Perl is part of every Debian system, and of most other
  // Linux systems) makes them as the named pipes "in" and "out" of a new
  // directory of /tmp that only this user may enter, under a random name
  // this process chose (a directory already there is refused). It holds
  // both open, so that no open of them waits, makes each hold 1 MB where
  // the host allows it (F_SETPIPE_SZ, 1031: at the usual 64 KB a picture of
  // the page crosses in several turns of the engine's writer and our
  // reader, which cost painted frames), and starts the engine in a process
  // group of its own with them as 3 and 4 and its standard output given to
  // its standard error. Once the engine runs, the wrapper says "r"
  // on the lifeline (its standard output); this process opens its ends and
  // answers "o", and the wrapper lets go of its own ends and removes the
  // names: from then on only the engine and this process hold the pipes.
  // The wrapper stays the engine's parent and holds the other end of the
  // lifeline, whose near end only this process holds. When that closes
  // without a word, because this process ended however it ended, the
  // wrapper ends the engine's whole process group, the engine first asked
  // (SIGTERM), then made to (SIGKILL) two seconds later: an engine that
  // hangs on its own does not outlive its client. When the runtime ends the
  // engine, which it has already asked to close, or gives up a read of its
  // pipe, it says so with a byte on the lifeline and the group is killed at
  // once. When the engine ends by itself, so does the wrapper, with its
  // status. Wine converts only the name of the program it starts to a Unix
  // path, so the engine's own (or its wrapper's) is converted here.
  static const wchar_t kPerl[] = L"Z:\\usr\\bin\\perl";
  // On Linux the engine takes the language of its own texts (dialogs,
  // validation messages, the file input) from LANGUAGE in its environment,
  // not from its "lang" switch: the wrapper's first argument, "-" for none.
  static const wchar_t kEngineWrapper[] =
      L"my ($language, $dir) = splice(@ARGV, 0, 2); "
      L"$ENV{LANGUAGE} = $language if $language ne '-'; "
      L"open(my $lifeline, '+<&=', 1) or die $!; "
      L"mkdir($dir, 0700) or die \"$dir: $!\\n\"; "
      L"sub tidy { unlink(\"$dir/in\", \"$dir/out\"); rmdir($dir); } "
      L"my ($hold_in, $hold_out); "
      L"mkfifo(\"$dir/in\", 0600) && mkfifo(\"$dir/out\", 0600) && "
      L"sysopen($hold_in, \"$dir/in\", O_RDWR) && sysopen($hold_out, \"$dir/out\", O_RDWR) "
      L"or do { my $e = $!; tidy(); die \"the engine's pipe: $e\\n\"; }; "
      L"fcntl($_, 1031, 1 << 20) for ($hold_in, $hold_out); "
      L"pipe(my $execed, my $exec_note) or die $!; "
      L"defined(my $engine = fork) or die $!; "
      L"if (!$engine) { "
      L"setpgid(0, 0); "
      L"sysopen(my $in, \"$dir/in\", O_RDONLY) && sysopen(my $out, \"$dir/out\", O_WRONLY) "
      L"or _exit(127); "
      L"dup2(fileno($in), 3); dup2(fileno($out), 4); "
      L"dup2(2, 1); open(STDIN, '<', '/dev/null'); "
      L"exec {$ARGV[0]} @ARGV or print STDERR \"$ARGV[0]: $!\\n\"; _exit(127); } "
      L"setpgid($engine, $engine); open(STDIN, '<', '/dev/null'); "
      L"close($exec_note); sysread($execed, my $none, 1); close($execed); "
      L"syswrite($lifeline, 'r'); "
      L"my ($bits, $now) = ('', 0); vec($bits, 1, 1) = 1; "
      L"my $opened = 0; "
      L"for (1 .. 60) { next if select(my $ready = $bits, undef, undef, 0.5) <= 0; "
      L"my $n = sysread($lifeline, my $byte, 1); "
      L"if (defined $n) { $opened = $n > 0 && $byte eq 'o'; last; } last if !$!{EAGAIN}; } "
      L"close($hold_in); close($hold_out); tidy(); "
      L"if (!$opened) { kill('KILL', -$engine); waitpid($engine, 0); exit(1); } "
      L"for (;;) { "
      L"if (waitpid($engine, WNOHANG) == $engine) { my $status = $?; kill('KILL', -$engine); "
      L"exit(WIFEXITED($status) ? WEXITSTATUS($status) : 1); } "
      L"next if select(my $ready = $bits, undef, undef, 0.5) <= 0; "
      L"my $n = sysread($lifeline, my $byte, 1); "
      L"if (defined $n) { $now = $n > 0; last; } last if !$!{EAGAIN}; } "
      L"if (!$now) { kill('TERM', -$engine); "
      L"for (1 .. 20) { last if waitpid($engine, WNOHANG) == $engine; "
      L"select(undef, undef, undef, 0.1); } } "
      L"kill('KILL', -$engine); waitpid($engine, 0); exit(1);";
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::wstring language = command_line->GetSwitchValue(L"lang").ToWString();
  std::replace(language.begin(), language.end(), L'-', L'_');
  if (language.empty() ||
      !std::all_of(language.begin(), language.end(), [](wchar_t c) { return iswalnum(c) || c == L'_'; }))
    language = L"-";
  // A name no other program can have taken, or guess and make first.
  const std::wstring random = RandomHex();
  if (random.empty()) return false;
  const std::wstring dir = L"/tmp/korvac-pipe-" + random;
  std::wstring line = L"perl -MFcntl -MPOSIX -e " + CommandLineImpl::Quote(kEngineWrapper) +
                      L" " + language + L" " + dir + L" " +
                      CommandLineImpl::Quote(EnginePath(argv.front().ToWString()));
  for (size_t i = 1; i < argv.size(); ++i) line += L" " + CommandLineImpl::Quote(argv[i].ToWString());
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wrapper_end;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  // Wine hands a Linux program the standard handles given here only when
  // it is not to get a console of its own: a process without a console (the
  // client started from the installer, the desktop or the shell) would
  // otherwise make its Linux child a new console's and give it /dev/null
  // instead, and so would CREATE_NO_WINDOW. The engine needs no console.
  if (!CreateProcessW(kPerl, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                      nullptr, &si, &pi))
    return false;
  const UniqueHandle thread(pi.hThread);  // Wine gives none for a Linux program
  process_.reset(pi.hProcess);
  wrapper_lifeline.reset();
  lifeline_ = std::make_shared<UniqueSocket>(std::move(lifeline));
  UniqueFileHandle to_engine, from_engine;
  if (!OpenWrapperPipes(lifeline_->get(), WideToUtf8(dir), &to_engine, &from_engine)) {
    Terminate();
    return false;
  }
  // Giving up a read ends the engine, as Terminate does; after Terminate
  // there is nothing left to end.
  std::weak_ptr<const UniqueSocket> hang_up_on = lifeline_;
  return channel->OpenSynchronous(from_engine.release(), to_engine.release(), [hang_up_on] {
    if (auto alive = hang_up_on.lock()) send(alive->get(), "k", 1, 0);
  });
}

bool EngineProcess::StartOnWindows(CefRefPtr<CommandLineImpl> command_line,
                                   PipeChannel* channel) {
  std::wstring name = L"\\\\.\\pipe\\korvac-devtools-" + std::to_wstring(GetCurrentProcessId()) +
                      L"-" + RandomHex();
  UniqueFileHandle to_engine, engine_reads, from_engine, engine_writes;
  if (!PipePair(name + L"-in", true, &to_engine, &engine_reads) ||
      !PipePair(name + L"-out", false, &from_engine, &engine_writes))
    return false;
  // A wrapper the client prepended (a debugger, say) is what starts.
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::wstring program = argv.front().ToWString();
  // The engine reads the protocol from C runtime descriptor 3 and writes it
  // to 4, which it takes from the start-up information in the width of its
  // own handles: a 64-bit engine is the usual one under a 32-bit client.
  DWORD binary_type = 0;
  bool wide_engine = GetBinaryTypeW(program.c_str(), &binary_type)
                         ? binary_type == SCS_64BIT_BINARY
                         : sizeof(void*) == 8;
  std::vector<unsigned char> block = ChildDescriptorBlock(
      3,
      {reinterpret_cast<intptr_t>(engine_reads.get()),
       reinterpret_cast<intptr_t>(engine_writes.get())},
      wide_engine);
  // Only the two pipe ends are inherited, not whatever else of the client's
  // happens to be inheritable.
  HANDLE inherited[] = {engine_reads.get(), engine_writes.get()};
  AttributeList attributes(1);
  LPPROC_THREAD_ATTRIBUTE_LIST list = attributes.get();
  if (!list) return false;
  bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                          sizeof(inherited), nullptr, nullptr);
  STARTUPINFOEXW si = {};
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.cbReserved2 = static_cast<WORD>(block.size());
  si.StartupInfo.lpReserved2 = block.data();
  si.lpAttributeList = list;
  std::wstring line = command_line->GetCommandLineString().ToWString();
  PROCESS_INFORMATION pi = {};
  bool created = listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED |
                                              CREATE_NO_WINDOW,
                                          nullptr, nullptr, &si.StartupInfo, &pi);
  if (!created) return false;
  process_.reset(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  // The job ends the engine, and every process it starts, when the last
  // handle to it closes: when this process ends, even killed.
  job_.reset(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job_ ||
      !SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits)) ||
      !AssignProcessToJobObject(job_.get(), process_.get()))
    LOG(WARNING) << "The browser engine runs outside a job (error " << GetLastError()
                 << "); it ends with its pipe only";
  ResumeThread(thread.get());
  return channel->OpenPipes(to_engine.release(), from_engine.release());
}

void EngineProcess::Terminate() {
  if (process_) TerminateProcess(process_.get(), 1);
  process_.reset();
  job_.reset();
  if (lifeline_) {
    // The wrapper kills the engine at once, without the grace a client's
    // unannounced end gives it (it may have ended already: nothing to do).
    send(lifeline_->get(), "k", 1, 0);
    lifeline_.reset();
  }
}

}  // namespace korvac::runtime
