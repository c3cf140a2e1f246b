#ifndef QUORVANE_COMMON_EXIT_STATUS_H
#define QUORVANE_COMMON_EXIT_STATUS_H

namespace quorvane {

/// The exit statuses both programs end with: the run did all it was asked;
/// an input, file or stream failed (each failure has its line on standard
/// error); the command line was wrong.
enum ExitStatus { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

}  // namespace quorvane

#endif
