#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QMutex g_mutex;

std::vector<EndRoutine> &routines()
{
    static std::vector<EndRoutine> list;
    return list;
}

// The signal handler's way to the event loop: it writes the signal's number
// into a pipe that the loop watches.
int g_signalPipe[2] = {-1, -1};
// Set by the handler, read by any thread (lock-free, so safe in a handler).
std::atomic<bool> g_endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void noteSignal(int signal)
{
    g_endRequested.store(true, std::memory_order_relaxed);
    const unsigned char number = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    (void)written;
}

} // namespace

void addEndRoutine(EndRoutine routine)
{
    static bool conQt = false;
    QMutexLocker lock(&g_mutex);
    if (!conQt) {
        // the application object runs them as it goes away
        qAddPostRoutine(runEndRoutines);
        conQt = true;
    }
    std::vector<EndRoutine> &list = routines();
    for (EndRoutine r : list)
        if (r == routine)
            return;
    list.push_back(routine);
}

void runEndRoutines()
{
    for (;;) {
        EndRoutine routine = nullptr;
        {
            QMutexLocker lock(&g_mutex);
            if (routines().empty())
                return;
            routine = routines().back();
            routines().pop_back();
        }
        routine();
    }
}

void endProcess(int code)
{
    runEndRoutines();
    std::fflush(nullptr);
    std::_Exit(code);
}

bool endRequested()
{
    return g_endRequested.load(std::memory_order_relaxed);
}

void endOnTerminationSignals()
{
    static QSocketNotifier *notifier = nullptr;
    if (notifier || !QCoreApplication::instance() || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char number = 0;
        if (::read(g_signalPipe[0], &number, 1) == 1)
            endProcess(128 + number);
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

} // namespace platform
