// quorvane-classifier: writes a C classifier header from a tree printout.

#include "common/exit_status.h"
#include "common/messages.h"

int main() {
  quorvane::reportError("quorvane-classifier", "not built yet", "stub");
  return quorvane::ExitFailure;
}
