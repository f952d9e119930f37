#pragma once

#include <windows.h>

#include <string>

namespace korvac {

// A GUID as 8-4-4-4-12 lowercase hexadecimal digits, without braces
// ("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x").
std::wstring GuidText(const GUID& guid);

// The text of a fresh GUID; empty when the system could not make one.
std::wstring NewGuidText();

}  // namespace korvac
