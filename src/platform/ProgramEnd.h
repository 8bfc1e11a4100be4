#pragma once
// The end of the program, on every road.
//
// What a layer must close before the process ends (the shared connections,
// this run's temporary folder) it registers here. The routines run last
// registered first, once: when the application object goes away (the
// program closed from its window), or when the program is ended at once
// (endProcess: start-up could not log in, the operator gave up on a lost
// connection). Ending at once leaves the process without running the
// destructors of static objects: Qt's own are among them, and one of them
// may be gone before a static of the program that still needs it.
namespace platform {

using EndRoutine = void (*)();

// Registers `routine` (one already registered is not added again).
void addEndRoutine(EndRoutine routine);
// Runs the registered routines now, last registered first, and forgets them.
void runEndRoutines();
// Ends the process at once with `code`: the end routines run, the standard
// streams are flushed and the process leaves.
[[noreturn]] void endProcess(int code);
// The program ended as endProcess ends it (status 128 plus the signal's
// number) when the system or the operator asks it to end (SIGTERM at a
// shutdown or a kill, SIGHUP when its terminal goes, SIGINT from Ctrl+C):
// the request is taken by the event loop of the thread that calls this
// (the program's main thread), so no routine runs inside a signal handler.
void endOnTerminationSignals();
// True once such a signal has arrived (until the process ends). The loop
// takes the signal only when control returns to it: work that keeps the
// main thread away from it for long (a transfer waiting on the network)
// asks this and stops, so the program ends within moments.
bool endRequested();

} // namespace platform
