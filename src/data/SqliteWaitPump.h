#pragma once
// The wait pump of the SQLite provider: every connection it opens has a
// progress handler that calls it.
#include <functional>

namespace sqlitefn {
// A function called on the program's main thread now and then (at most once
// every 50 ms) while a statement runs on a connection of the provider, so a
// window can keep painting during a long request; none (the default) when
// empty. Whatever it runs must not use the database.
void setWaitPump(std::function<void()> pump);
// The progress callback of a connection: runs the wait pump when it is due.
// A connection with a progress callback of its own calls it from there (a
// connection has one progress callback).
int progressPump(void *);
} // namespace sqlitefn
