#pragma once

// Files and folders as tests see them. Every function has a UTF-16 form and
// an ANSI one (the installer's tests work in code page 936); the ANSI form
// converts and calls the other.
#include <windows.h>

#include <optional>
#include <set>
#include <string>

namespace korvac::test {

// The folder of the test program, with its final backslash: the build's bin
// folder, where the programs under test and the test helpers lie.
std::wstring BinFolder();
std::string BinFolderA();

// A shell folder of the current user (CSIDL_...), without a final backslash.
std::string SpecialFolder(int csidl);

// A Linux path as Windows programs of the prefix reach it (Z: is the root).
std::string FromLinuxPath(std::string path);

// The whole file, or nothing when it cannot be opened. Files that others
// hold open for writing are read too.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
std::optional<std::string> ReadWholeFile(const std::string& path);
// The whole file, or an empty text.
std::string ReadFileText(const std::wstring& path);

// Creates or replaces the file; false when it cannot be written completely.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

bool PathExists(const std::string& path);
bool FileExists(const std::wstring& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::wstring& path);
bool FolderExists(const std::string& path);

// Names in `folder` (with its final backslash) that match `pattern`, "." and
// ".." left out.
std::set<std::string> ListFolder(const std::string& folder, const std::string& pattern = "*");

// Deletes the folder with everything in it, read-only files included. A
// junction or symbolic link inside is removed as a link: what it points to
// is never entered.
void RemoveTree(const std::wstring& folder);
void RemoveTree(const std::string& folder);

// A unique folder for one test, removed with everything in it afterwards.
class TestFolder {
 public:
  // Under `root` (with its final backslash), or the temporary folder.
  explicit TestFolder(std::string root = std::string());
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // ANSI, with the final backslash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace korvac::test
