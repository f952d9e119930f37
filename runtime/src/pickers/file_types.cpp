/*
 * Turns a file input's accept attribute into the open dialog's file-type list. The attribute is
 * split at commas, and each entry is trimmed and lowercased. A ".ext" entry is kept if
 * PlainExtension allows it, and a MIME entry is looked up exactly in kMimeTypes and expands to
 * that row's extensions. Extensions are collected without duplicates into one pattern string,
 * named after their Kind only if every match had the same Kind. An "all files" entry always comes
 * last.
 */
#include "pickers/file_types.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"

namespace korvac::runtime {
namespace {

// A page's accept attribute may be megabytes long.
constexpr size_t kMaxAcceptEntries = 64;
// An extension longer than this many characters is refused by PlainExtension.
constexpr size_t kMaxExtension = 16;

// Chooses the display name of the combined filter. Other also stands for "mixed kinds".
enum class Kind { Image, Audio, Video, Text, Document, Other };

struct MimeType {
  const char* mime;
  const char* extensions;  // space-separated, without dots
  Kind kind;
};

// MIME types a page names in accept, and what a user's files of that type
// are called. Wildcards first: "image/*" and the like.
const MimeType kMimeTypes[] = {
    {"image/*", "png jpg jpeg gif bmp webp svg ico tif tiff avif", Kind::Image},
    {"audio/*", "mp3 wav ogg oga flac aac m4a opus weba", Kind::Audio},
    {"video/*", "mp4 m4v webm ogv mov avi mkv", Kind::Video},
    {"text/*", "txt text csv htm html css js md xml", Kind::Text},
    {"image/png", "png", Kind::Image},
    {"image/jpeg", "jpg jpeg jpe jfif", Kind::Image},
    {"image/gif", "gif", Kind::Image},
    {"image/bmp", "bmp", Kind::Image},
    {"image/webp", "webp", Kind::Image},
    {"image/svg+xml", "svg svgz", Kind::Image},
    {"image/x-icon", "ico", Kind::Image},
    {"image/tiff", "tif tiff", Kind::Image},
    {"image/avif", "avif", Kind::Image},
    {"audio/mpeg", "mp3", Kind::Audio},
    {"audio/wav", "wav", Kind::Audio},
    {"audio/ogg", "ogg oga opus", Kind::Audio},
    {"audio/flac", "flac", Kind::Audio},
    {"audio/aac", "aac", Kind::Audio},
    {"video/mp4", "mp4 m4v", Kind::Video},
    {"video/webm", "webm", Kind::Video},
    {"video/ogg", "ogv", Kind::Video},
    {"text/plain", "txt text", Kind::Text},
    {"text/csv", "csv", Kind::Text},
    {"text/html", "htm html", Kind::Text},
    {"application/json", "json", Kind::Text},
    {"application/pdf", "pdf", Kind::Document},
    {"application/msword", "doc", Kind::Document},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx",
     Kind::Document},
    {"application/vnd.ms-excel", "xls", Kind::Document},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx", Kind::Document},
    {"application/vnd.ms-powerpoint", "ppt", Kind::Document},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx",
     Kind::Document},
    {"application/zip", "zip", Kind::Other},
    {"application/x-zip-compressed", "zip", Kind::Other},
};

// Kinds for ".ext" entries. An extension missing from this table is still accepted, but as
// Kind::Other.
struct KnownExtension {
  const char* extension;
  Kind kind;
};
const KnownExtension kKnownExtensions[] = {
    {"png", Kind::Image},  {"jpg", Kind::Image},    {"jpeg", Kind::Image}, {"gif", Kind::Image},
    {"bmp", Kind::Image},  {"webp", Kind::Image},   {"svg", Kind::Image},  {"ico", Kind::Image},
    {"mp3", Kind::Audio},  {"wav", Kind::Audio},    {"ogg", Kind::Audio},  {"flac", Kind::Audio},
    {"mp4", Kind::Video},  {"webm", Kind::Video},   {"mov", Kind::Video},  {"avi", Kind::Video},
    {"txt", Kind::Text},   {"csv", Kind::Text},     {"json", Kind::Text},  {"pdf", Kind::Document},
    {"doc", Kind::Document}, {"docx", Kind::Document}, {"xls", Kind::Document},
    {"xlsx", Kind::Document}, {"ppt", Kind::Document}, {"pptx", Kind::Document},
};

// Kind::Other and any mix of kinds fall through to the generic name after the switch.
const wchar_t* NameOf(Kind kind) {
  switch (kind) {
    case Kind::Image: return L"图像文件";
    case Kind::Audio: return L"音频文件";
    case Kind::Video: return L"视频文件";
    case Kind::Text: return L"文本文件";
    case Kind::Document: return L"文档";
    case Kind::Other: break;
  }
  return L"支持的文件";
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127. Only single bytes are
// folded, so multi-byte UTF-8 letters stay as they are.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An entry made only of whitespace becomes empty, which then matches neither the extension branch
// nor any MIME row.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n\f");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\f");
  return s.substr(b, e - b + 1);
}

// An extension the dialog can filter by: letters, digits and a few marks,
// never a wildcard or the pattern separator a page could smuggle in.
bool PlainExtension(const std::string& ext) {
  // An empty extension, or one longer than kMaxExtension, is refused before any character is
  // checked.
  if (ext.empty() || ext.size() > kMaxExtension) return false;
  return std::all_of(ext.begin(), ext.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' ||
           c == '.';
  });
}

// A linear, exact and case-sensitive match. The caller has already lowercased the extension.
Kind KindOfExtension(const std::string& ext) {
  for (const KnownExtension& k : kKnownExtensions)
    if (ext == k.extension) return k.kind;
  return Kind::Other;
}

}  // namespace

// For example, accept " .PNG , image/png, .pdf" gives extensions png and pdf and kinds Image,
// Image and Document. The result is the generic name "(*.png;*.pdf)" followed by "all files".
std::vector<FileType> FileTypesForAccept(const std::string& accept) {
  std::vector<std::string> extensions;
  std::vector<Kind> kinds;
  // Extensions are deduplicated, but every kind is appended. A repeated entry therefore still
  // counts toward the same-kind test, without adding a pattern.
  auto add = [&](const std::string& ext, Kind kind) {
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
      extensions.push_back(ext);
    kinds.push_back(kind);
  };
  size_t entries = 0;
  // The `<=` visits an empty final piece. For "a," (size 2): the entries are "a" (start 0) and ""
  // (start 2), and then start is 3, which ends the loop. Every piece, including empty ones, counts
  // against kMaxAcceptEntries.
  for (size_t start = 0; start <= accept.size() && entries < kMaxAcceptEntries; ++entries) {
    size_t comma = accept.find(',', start);
    if (comma == std::string::npos) comma = accept.size();
    const std::string entry = Lower(Trim(accept.substr(start, comma - start)));
    start = comma + 1;
    // Size greater than 1 refuses a bare ".", whose extension would be empty.
    if (entry.size() > 1 && entry[0] == '.') {
      const std::string ext = entry.substr(1);
      if (PlainExtension(ext)) add(ext, KindOfExtension(ext));
      continue;
    }
    for (const MimeType& m : kMimeTypes) {
      if (entry != m.mime) continue;
      std::string list = m.extensions;
      // Walks the space-separated list. Each piece becomes a pattern without going through
      // PlainExtension, since the table contains no wildcards.
      for (size_t p = 0; p < list.size();) {
        size_t space = list.find(' ', p);
        if (space == std::string::npos) space = list.size();
        add(list.substr(p, space - p), m.kind);
        p = space + 1;
      }
      break;
    }
  }
  std::vector<FileType> types;
  if (!extensions.empty()) {
    // For example, ".png,.jpg" gives kinds Image, Image and the image name, while ".png,.pdf"
    // mixes kinds and gets the generic name.
    const bool one_kind =
        std::all_of(kinds.begin(), kinds.end(), [&](Kind k) { return k == kinds[0]; });
    std::wstring patterns;
    for (const std::string& ext : extensions) {
      if (!patterns.empty()) patterns += L';';
      patterns += L"*." + Utf8ToWide(ext);
    }
    // The name repeats the patterns in parentheses. For example, png and jpg give "<image name>
    // (*.png;*.jpg)".
    types.push_back({std::wstring(NameOf(one_kind ? kinds[0] : Kind::Other)) + L" (" +
                         patterns + L")",
                     patterns});
  }
  // Appended in every case. With no usable entries, it is the only type, and the chooser's index 1
  // selects it.
  types.push_back({L"所有文件 (*.*)", L"*.*"});
  return types;
}

}  // namespace korvac::runtime
