#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/json_util.h"

namespace korvac::runtime {

class BrowserImpl;

// The runtime's own script world in every frame of one browser's page. The
// page cannot see the world's globals, call its binding or read what it
// sends: the binding exists only in contexts of the world's name, and a
// message is taken only from a context the engine announced as the world's
// in a frame of this page. Features add their scripts (AddScript) and take
// the messages of their kind ("k") on the UI thread.
class PageWorld {
 public:
  // Largest message a script of the world may send, in bytes.
  static constexpr size_t kMaxMessageBytes = 8u << 20;

  struct Message {
    std::string frame_id;
    int context = 0;
    std::string kind;
    Json body;
  };
  using Handler = std::function<void(const Message&)>;
  using Result = std::function<void(const Json& result, const Json& error)>;

  explicit PageWorld(BrowserImpl* browser) : browser_(browser) {}

  // The world's name and its binding, random for each run of the runtime.
  static const std::string& Name();
  static const std::string& BindingName();

  // A script run in the world of every new document, "@BINDING@" standing
  // for the binding's name. Before Attach.
  void AddScript(std::string source);
  // Sets the world up in the page's session, before its first navigation;
  // in_current_document also runs the scripts in the document already there.
  void Attach(bool in_current_document);
  // Messages of a kind go to the handler, on the UI thread.
  void Handle(const std::string& kind, Handler handler);

  // Reader thread: every event of the page's session passes here; true when
  // it was the world's alone.
  bool OnSessionEvent(const std::string& method, const Json& params);

  // The world's context in a frame; 0 when there is none (yet).
  int ContextOf(const std::string& frame_id);
  // Evaluates in the world's context of a frame; the result arrives on the
  // reader thread. A frame without the world gets an error at once. With
  // user_gesture the page sees the user's activation (a paste the user
  // asked for).
  void Evaluate(const std::string& frame_id, const std::string& expression, bool by_value,
                Result done, bool user_gesture = false);

 private:
  BrowserImpl* browser_;
  std::vector<std::string> scripts_;         // set before Attach, read-only after
  std::map<std::string, Handler> handlers_;  // likewise
  std::mutex mutex_;                         // guards the map below
  std::map<int, std::string> contexts_;      // the world's contexts -> frame
};

}  // namespace korvac::runtime
