#include "installer/install_task.h"

#include <shlobj.h>

#include <cstdio>

namespace korvac {

CInstallTask::CInstallTask() = default;

CInstallTask::~CInstallTask() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

void CInstallTask::Prepare() {
  char event_name[64] = {};
  std::snprintf(event_name, sizeof(event_name), "korvac_task_event_%d",
                static_cast<int>(GetTickCount()));
  run_event_.reset(CreateEventA(nullptr, TRUE, FALSE, event_name));

  char folder[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAMS, FALSE);
  programs_folder_ = folder;
  folder[0] = '\0';
  SHGetSpecialFolderPathA(nullptr, folder, CSIDL_DESKTOP, FALSE);
  desktop_folder_ = folder;
  char temporary[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, temporary);
  if (length >= 1 && length < MAX_PATH) temporary_folder_ = temporary;
}

bool CInstallTask::Start(HWND window) {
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
  if (WriteArchive() && ExtractArchive()) RegisterInstall();
}

void CInstallTask::PostProgress(int percent) const {
  if (window_ != nullptr) PostMessageA(window_, WM_INSTALL_PROGRESS, percent, 0);
}

void CInstallTask::PostError() const {
  if (window_ != nullptr) PostMessageA(window_, WM_INSTALL_PROGRESS, 0, 1);
}

std::string CInstallTask::ClientPath() const { return install_folder_ + "Korvac.exe"; }

std::string CInstallTask::UninstallerPath() const {
  return install_folder_ + "Korvacuninstall.exe";
}

}  // namespace korvac
