#include <windows.h>

#include <atomic>

#include "platform/signals.h"

namespace pricetrack::signals {
namespace {

std::atomic<int> holds{0};

// The console runs this on a thread of its own. Returning FALSE hands the event on to the
// default handler, which ends the process; until then the update goes on.
BOOL WINAPI wait_for_release(DWORD) {
  while (holds.load() > 0) Sleep(10);
  return FALSE;
}

}  // namespace

// Windows has no SIGPIPE: a write to a closed pipe already fails with an error.
void ignore_broken_pipe() {}

TerminationHold::TerminationHold() {
  if (holds.fetch_add(1) == 0) SetConsoleCtrlHandler(wait_for_release, TRUE);
  held_ = true;
}

TerminationHold::~TerminationHold() {
  if (held_) holds.fetch_sub(1);
}

}  // namespace pricetrack::signals
