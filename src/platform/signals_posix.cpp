#include <signal.h>

#include "platform/signals.h"

namespace pricetrack::signals {
namespace {

sigset_t termination_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The mask before the outermost hold; a nested hold leaves it to the outer one.
sigset_t mask_before_hold;
int holds = 0;

}  // namespace

void ignore_broken_pipe() { ::signal(SIGPIPE, SIG_IGN); }

TerminationHold::TerminationHold() {
  if (holds > 0) {
    ++holds;
    held_ = true;
    return;
  }
  const sigset_t set = termination_signals();
  held_ = sigprocmask(SIG_BLOCK, &set, &mask_before_hold) == 0;
  if (held_) ++holds;
}

TerminationHold::~TerminationHold() {
  if (!held_ || --holds > 0) return;
  // A signal held meanwhile is delivered here, with its usual effect.
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

}  // namespace pricetrack::signals
