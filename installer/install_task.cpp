/*
 * Runs one installation on a worker thread and keeps the texts, progress posts and log lines the
 * stages share. Prepare reads the folders before Start, and Start hands this object to ThreadMain.
 * Run then calls the stages in order and removes the temporary archive last. Fail keeps only the
 * first failure, so the main thread reads one reason after an error report.
 */
#include "installer/install_task.h"

#include <shlobj.h>

#include <cstdarg>
#include <cstdio>

#include "installer/install_log.h"
#include "installer/paths.h"

namespace korvac {

const char* InstallFailureText(InstallFailure failure) {
  switch (failure) {
    case InstallFailure::kNone:
      return "";
    case InstallFailure::kArchiveMissing:
      return "安装程序已损坏，找不到安装数据。";
    case InstallFailure::kTemporaryArchive:
      return "无法写入临时文件夹，请检查磁盘空间后重试。";
    case InstallFailure::kArchiveUnreadable:
      return "安装数据无法读取，安装程序可能已损坏。";
    case InstallFailure::kInstallFolder:
      return "无法创建安装目录，请选择其他目录后重试。";
    case InstallFailure::kLinkInInstallPath:
      return "安装目录中含有链接（联接点或符号链接），为安全起见已停止安装，请选择其他目录。";
    case InstallFailure::kEntryRefused:
      return "安装数据中含有不安全的文件路径，安装未完成。";
    case InstallFailure::kEntryFailed:
      return "部分文件无法解压，安装未完成。";
    case InstallFailure::kRegistration:
      return "无法创建快捷方式或写入系统设置，安装未完成。";
  }
  return "";
}

CInstallTask::CInstallTask() = default;

CInstallTask::~CInstallTask() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

UniqueHandle CreateTaskRunEvent() {
  char event_name[64] = {};
  std::snprintf(event_name, sizeof(event_name), "korvac_task_event_%d",
                static_cast<int>(GetTickCount()));
  return UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, event_name));
}

void CInstallTask::Prepare() {
  run_event_ = CreateTaskRunEvent();
  programs_folder_ = ShellFolder(CSIDL_PROGRAMS);
  desktop_folder_ = ShellFolder(CSIDL_DESKTOP);
  char temporary[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, temporary);
  // A return of 0 means failure, and MAX_PATH or more is the size a longer path needs; both leave
  // temporary_folder_ empty.
  if (length >= 1 && length < MAX_PATH) temporary_folder_ = temporary;
}

bool CInstallTask::Start(HWND window) {
  // The handle is kept after the worker ends, so a task starts at most once.
  if (thread_) return false;
  window_ = window;
  thread_.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
  return static_cast<bool>(thread_);
}

DWORD WINAPI CInstallTask::ThreadMain(void* task) {
  static_cast<CInstallTask*>(task)->Run();
  return 0;
}

void CInstallTask::Run() {
  Log("installing into %s", install_folder_.c_str());
  if (WriteArchive() && ExtractArchive()) RegisterInstall();
  // Also runs after a failed stage; an empty path, when no temporary file was made, returns at
  // once.
  RemoveTemporaryArchive();
  const InstallFailure outcome = failure();
  if (outcome == InstallFailure::kNone) {
    Log("installation complete");
  } else {
    Log("installation failed: %s", InstallFailureText(outcome));
  }
}

void CInstallTask::RemoveTemporaryArchive() {
  if (temporary_archive_path_.empty()) return;
  const DWORD error = DeleteFileA(temporary_archive_path_.c_str()) ? ERROR_SUCCESS : GetLastError();
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) {
    Log("temporary archive %s removed", temporary_archive_path_.c_str());
  } else {
    Log("temporary archive %s cannot be removed (error %lu)", temporary_archive_path_.c_str(),
        error);
  }
}

void CInstallTask::PostProgress(int percent) const {
  // Posting queues the message without waiting on the window; with a null window, as for a stage
  // run alone, nothing is posted.
  if (window_ != nullptr) PostMessageA(window_, WM_INSTALL_PROGRESS, percent, 0);
}

void CInstallTask::PostError() const {
  if (window_ != nullptr) PostMessageA(window_, WM_INSTALL_PROGRESS, 0, 1);
}

void CInstallTask::Fail(InstallFailure failure, const std::string& detail) {
  InstallFailure none = InstallFailure::kNone;
  // Only kNone is replaced, so a later Fail still logs and reports but keeps the first reason.
  failure_.compare_exchange_strong(none, failure);
  Log("error: %s", detail.c_str());
  PostError();
}

void CInstallTask::Log(const char* format, ...) const {
  if (log_ == nullptr) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Text past 1023 characters is cut, and "%s" keeps a '%' in it from being read as a format
  // again.
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  log_->Write("%s", text);
}

std::string CInstallTask::ClientPath() const { return install_folder_ + "Korvac.exe"; }

std::string CInstallTask::UninstallerPath() const {
  return install_folder_ + "Korvacuninstall.exe";
}

}  // namespace korvac
