#ifndef QUORVANE_COMMON_PREFETCH_H
#define QUORVANE_COMMON_PREFETCH_H

namespace quorvane {

/// Asks for the cache line at `address` ahead of its use; any address, none
/// read. Call it in the loop itself, or from a function always inlined
/// there: gcc drops the call of a function that does nothing but prefetch,
/// as one without effect.
inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

}  // namespace quorvane

#endif
