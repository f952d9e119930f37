#pragma once

#include <string>

namespace korvac::runtime {

// Where the runtime's start goes: the moments from CefInitialize to the
// first picture painted into a browser window (the engine started and
// answering, each protocol command of the start path sent and answered, the
// first of each event, the first picture taken, decoded and painted), for
// the runtime benchmark (korvac_start_timeline). Nothing is noted before
// Begin or after Close, and only the first moment of each name.
namespace start_timeline {

// CefInitialize: the timeline starts over.
void Begin();
// Notes `stage` now, when it is the first of its name.
void Mark(const std::string& stage);
// True while moments are noted; the protocol's commands and events are
// named only then.
bool Open();
// Nothing more is noted (the timeline was read, or enough pictures were
// painted); also once a minute has passed or a few hundred moments were
// noted.
void Close();
// "milliseconds stage" lines, in order, milliseconds since Begin.
std::string Text();

}  // namespace start_timeline
}  // namespace korvac::runtime
