#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

QMutex g_mutex;

std::vector<EndRoutine> &routines()
{
    static std::vector<EndRoutine> list;
    return list;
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

} // namespace platform
