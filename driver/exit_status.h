#ifndef QUORVANE_DRIVER_EXIT_STATUS_H
#define QUORVANE_DRIVER_EXIT_STATUS_H

namespace quorvane {

/// The exit statuses of a run: every line of the header written and echoed;
/// a file or stream failed (each failure has its line on standard error); the
/// wrong number of arguments.
enum ExitStatus { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

}  // namespace quorvane

#endif
