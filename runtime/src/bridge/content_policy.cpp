/*
 * Parses Content-Security-Policy text into directives, adds the bridge's sources to connect-src
 * and worker-src (or to new directives copied from the ones they fall back to), and writes the
 * policy back. AddBridgeSources splits a header value at commas and passes each policy through
 * AddToPolicy. AddBridgeSourcesToMetaPolicies scans the HTML head for <meta> tags and reads each
 * with ReadMeta, which decodes its content attribute. It rewrites that policy through
 * AddBridgeSources and splices the re-encoded value back into the document. BridgeSourcesFor
 * builds the source lists from the document's URL beforehand. A policy that needs no change comes
 * back as the identical string, and callers compare strings to tell whether anything was
 * rewritten.
 */
#include "bridge/content_policy.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace korvac::runtime {
namespace {

// ASCII whitespace only (space, tab, LF, CR, FF); no locale is consulted, so bytes of UTF-8 text
// never count as space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// ASCII-only lowering; bytes outside A-Z pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

std::string Trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Empty pieces are kept: "a;;b" gives "a", "", "b", and an empty string gives one empty piece, so
// AddBridgeSources keeps every comma of its input in place.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(separator, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Leading, trailing and repeated whitespace yield no empty tokens, so a trimmed non-empty text
// always gives at least one token, which AddToPolicy's tokens.front() relies on.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) tokens.push_back(s.substr(start, i - start));
  }
  return tokens;
}

// One directive of a policy: text is written back as is while changed is false; once it is set,
// the directive is rebuilt from name and values instead.
struct Directive {
  std::string name;                 // lower case
  std::vector<std::string> values;  // as written
  std::string text;                 // as written, trimmed
  bool changed = false;
};

// Adds `sources` to the directive at `index`, or, when there is none, a new
// directive `name` copying the values of the first of `fallbacks` present.
void Extend(std::vector<Directive>* directives, const std::string& name,
            const std::vector<const char*>& fallbacks, const std::vector<std::string>& sources) {
  // With no sources nothing is added and no directive is created, so a document without worker
  // sources gets no worker-src.
  if (sources.empty()) return;
  auto find = [directives](const std::string& wanted) -> Directive* {
    for (Directive& d : *directives)
      if (d.name == wanted) return &d;  // the first one counts; the engine ignores repeats
    return nullptr;
  };
  Directive* target = find(name);
  if (!target) {
    Directive* fallback = nullptr;
    for (const char* f : fallbacks)
      if ((fallback = find(f))) break;
    if (!fallback) return;  // not restricted: nothing to let through
    // The new directive has empty text because changed makes the writer rebuild it from name and
    // values. Example: "default-src 'self'" has no connect-src, so it gains "connect-src 'self'"
    // followed by the connect sources.
    directives->push_back({name, fallback->values, std::string(), true});
    target = &directives->back();
  }
  // 'none' alone forbids everything; next to a source it would be ignored
  // with a warning, so it goes.
  auto& values = target->values;
  // The match ignores case through LowerCase. With "default-src 'none'", the copied connect-src
  // keeps only the bridge's sources.
  values.erase(std::remove_if(values.begin(), values.end(),
                              [](const std::string& v) { return LowerCase(v) == "'none'"; }),
               values.end());
  values.insert(values.end(), sources.begin(), sources.end());
  target->changed = true;
}

// connect-src falls back only to default-src. worker-src falls back to child-src, then script-src,
// then default-src, and copies the first of them present. Example: "script-src 'self'; default-src
// 'none'" gains "worker-src 'self'" plus the worker sources, because script-src is tried before
// default-src.
std::string AddToPolicy(const std::string& policy, const BridgeSources& sources) {
  std::vector<Directive> directives;
  for (const std::string& part : Split(policy, ';')) {
    std::string text = Trim(part);
    if (text.empty()) continue;
    std::vector<std::string> tokens = Tokens(text);
    Directive d;
    d.name = LowerCase(tokens.front());
    d.values.assign(tokens.begin() + 1, tokens.end());
    d.text = text;
    directives.push_back(std::move(d));
  }
  // Room for the at most two directives the Extend calls below can append.
  directives.reserve(directives.size() + 2);
  Extend(&directives, "connect-src", {"default-src"}, sources.connect);
  Extend(&directives, "worker-src", {"child-src", "script-src", "default-src"}, sources.worker);
  // An unchanged policy comes back as the input text itself, spacing and separators included.
  if (std::none_of(directives.begin(), directives.end(), [](const Directive& d) { return d.changed; }))
    return policy;
  // Directives are joined with "; ", so a changed policy loses any leading or trailing ';' and the
  // spacing between directives that it was written with.
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    if (!d.changed) {
      out += d.text;
      continue;
    }
    // A changed directive is rebuilt with its lower-case name and single spaces. Appended
    // directives come last, after every original one.
    out += d.name;
    for (const std::string& v : d.values) out += " " + v;
  }
  return out;
}

// prefix must already be lower case, since only the text side is lowered. The result is false when
// the prefix would run past the end.
bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix) {
  size_t n = strlen(prefix);
  if (at + n > s.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(s[at + i]) != prefix[i]) return false;
  return true;
}

// Returns npos when the needle is absent or from is at or past the end.
size_t FindNoCase(const std::string& s, const char* needle, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (StartsWithNoCase(s, i, needle)) return i;
  return std::string::npos;
}

// Zero, surrogates and values past U+10FFFF become U+FFFD. Example: 0xE9 takes the two-byte branch
// and gives 0xC3 0xA9.
void AppendUtf8(std::string* out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// An attribute value's character references: the numeric ones and those a
// policy or a keyword may be written with. Any other stays as written.
std::string DecodeAttribute(const std::string& s) {
  // The names include their ';', so "&amp" without it stays as written. The match ignores case, so
  // "&AMP;" decodes too.
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool done = false;
    for (const auto& n : kNamed) {
      if (StartsWithNoCase(s, i + 1, n.name)) {
        out += n.c;
        i += 1 + strlen(n.name);
        done = true;
        break;
      }
    }
    // Requires "&#" and at least one more character. An 'x' or 'X' right after '#' selects hex, as
    // in "&#x41;", while "&#65;" is decimal; both give 'A'.
    if (!done && i + 2 < s.size() && s[i + 1] == '#') {
      bool hex = s[i + 2] == 'x' || s[i + 2] == 'X';
      size_t j = i + (hex ? 3 : 2), start = j;
      unsigned long code = 0;
      // At most 8 digits are read, so the code fits in unsigned long. A longer run such as
      // "&#000000065;" fails the ';' check below and stays as written.
      while (j < s.size() && j - start < 8 &&
             (hex ? isxdigit(static_cast<unsigned char>(s[j])) != 0
                  : (s[j] >= '0' && s[j] <= '9'))) {
        code = code * (hex ? 16 : 10) +
               static_cast<unsigned long>(isdigit(static_cast<unsigned char>(s[j]))
                                              ? s[j] - '0'
                                              : Lower(s[j]) - 'a' + 10);
        ++j;
      }
      // A reference needs at least one digit and a closing ';'. Otherwise the '&' is copied and
      // scanning resumes at the next character.
      if (j > start && j < s.size() && s[j] == ';') {
        AppendUtf8(&out, code);
        i = j + 1;
        done = true;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Always double-quoted, escaping only '&' and '"'. The result replaces the whole value span,
// quotes included, so an unquoted value comes back quoted, and DecodeAttribute reads it back
// unchanged.
std::string EncodeAttribute(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out + "\"";
}

// One <meta> tag from just after "<meta" to its '>'; on a policy, the span of
// its content attribute's value (quotes included) and the value.
struct MetaTag {
  size_t end = std::string::npos;  // just after '>', npos when unterminated
  bool policy = false;
  // content_end is one past the closing quote, or one past the last character of an unquoted
  // value.
  size_t content_begin = 0, content_end = 0;
  std::string content;
};

// Reads attributes from just after "<meta": it skips spaces and '/', then reads a name and an
// optional '=' with a quoted or unquoted value. If the input ends or a quote never closes, it
// returns with end at npos, which stops the caller's scan.
MetaTag ReadMeta(const std::string& html, size_t i) {
  MetaTag tag;
  bool has_content = false;
  std::string http_equiv;
  while (i < html.size()) {
    while (i < html.size() && (IsSpace(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) return tag;
    if (html[i] == '>') {
      tag.end = i + 1;
      // http-equiv is decoded, trimmed and lowered before the comparison, so "
      // Content-Security-Policy " counts. A tag without a content attribute never counts.
      tag.policy = has_content && LowerCase(Trim(http_equiv)) == "content-security-policy";
      return tag;
    }
    size_t name_start = i;
    // An '=' ends a name unless it is the name's first character, so each pass consumes at least
    // one character and a stray '=' cannot stall the loop.
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '/' && html[i] != '>' &&
           (html[i] != '=' || i == name_start))
      ++i;
    std::string name = LowerCase(html.substr(name_start, i - name_start));
    while (i < html.size() && IsSpace(html[i])) ++i;
    // An attribute written without '=' contributes nothing; scanning goes on from the current
    // character.
    if (i >= html.size() || html[i] != '=') continue;
    ++i;
    while (i < html.size() && IsSpace(html[i])) ++i;
    if (i >= html.size()) return tag;
    size_t value_begin = i, value_end;
    std::string raw;
    // A quoted value ends only at the same quote, so a '>' inside it does not end the tag. An
    // unquoted value ends at whitespace or '>'.
    if (html[i] == '"' || html[i] == '\'') {
      size_t close = html.find(html[i], i + 1);
      if (close == std::string::npos) return tag;
      raw = html.substr(i + 1, close - i - 1);
      value_end = i = close + 1;
    } else {
      while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') ++i;
      raw = html.substr(value_begin, i - value_begin);
      value_end = i;
    }
    // The first of an attribute counts, as in the engine's parser.
    if (name == "http-equiv" && http_equiv.empty()) {
      http_equiv = DecodeAttribute(raw);
    } else if (name == "content" && !has_content) {
      has_content = true;
      tag.content_begin = value_begin;
      tag.content_end = value_end;
      tag.content = DecodeAttribute(raw);
    }
  }
  return tag;
}

// Lower case only, because the authority is lowered first. Letters, digits, '.', '-', ':' for a
// port and brackets for IPv6 literals are accepted; any other character, such as '%', means no
// own-origin source.
bool IsOriginCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
         c == '[' || c == ']';
}

}  // namespace

BridgeSources BridgeSourcesFor(const std::string& url, const std::string& path,
                               const std::string& opaque_origin) {
  BridgeSources sources;
  std::string scheme = LowerCase(url.substr(0, url.find(':')));
  if ((scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0) {
    size_t start = scheme.size() + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority =
        LowerCase(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() &&
        std::all_of(authority.begin(), authority.end(), IsOriginCharacter)) {
      std::string own = scheme + "://" + authority + path;
      sources.connect.push_back(own);
      sources.worker.push_back(own);
    }
  }
  sources.connect.push_back(opaque_origin + path);
  return sources;
}

// Each comma-separated piece goes through AddToPolicy on its own and the commas are kept, so an
// unchanged list comes back identical. A changed piece loses the whitespace around it.
std::string AddBridgeSources(const std::string& policies, const BridgeSources& sources) {
  std::string out;
  bool first = true;
  for (const std::string& policy : Split(policies, ',')) {
    if (!first) out += ",";
    first = false;
    out += AddToPolicy(policy, sources);
  }
  return out;
}

bool AddBridgeSourcesToMetaPolicies(std::string* html, const BridgeSources& sources) {
  // The engine takes a policy from a <meta> only in the document's head.
  size_t head_end = std::min(FindNoCase(*html, "</head", 0), FindNoCase(*html, "<body", 0));
  if (head_end == std::string::npos) head_end = html->size();
  bool changed = false;
  for (size_t i = FindNoCase(*html, "<meta", 0); i < head_end;
       i = FindNoCase(*html, "<meta", i)) {
    // i moves past "<meta". If the next character is absent, ReadMeta reports the tag as
    // unterminated.
    i += 5;
    if (i < html->size() && !IsSpace((*html)[i]) && (*html)[i] != '/' && (*html)[i] != '>')
      continue;  // <metadata>, say
    MetaTag tag = ReadMeta(*html, i);
    // An unterminated tag, or one whose '>' lies past the head, ends the scan.
    if (tag.end == std::string::npos || tag.end > head_end) break;
    if (!tag.policy) {
      i = tag.end;
      continue;
    }
    std::string policy = AddBridgeSources(tag.content, sources);
    // A policy that needs no change leaves the tag's bytes alone, entities and quoting as written.
    if (policy == tag.content) {
      i = tag.end;
      continue;
    }
    std::string value = EncodeAttribute(policy);
    size_t old_size = tag.content_end - tag.content_begin;
    // The replaced span includes the original quotes.
    html->replace(tag.content_begin, old_size, value);
    // Positions measured before the splice move by the size difference. Example: a 20-byte value
    // replaced by 60 bytes moves head_end and the resume point 40 bytes forward.
    head_end = head_end + value.size() - old_size;
    i = tag.end + value.size() - old_size;
    changed = true;
  }
  return changed;
}

}  // namespace korvac::runtime
