#pragma once

#include <QtGlobal>

#include <sys/resource.h>

#ifdef Q_OS_LINUX
#include <fstream>
#include <string>
#endif

// High-water mark of this process's resident memory, in bytes. A child process starts
// with its parent's mark, so measure in a child started while the parent is still small.
inline qint64 peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
#ifdef Q_OS_MACOS
    return qint64(usage.ru_maxrss);
#else
    return qint64(usage.ru_maxrss) * 1024;
#endif
}

#ifdef Q_OS_LINUX
// The same mark as the system keeps it for the memory of the process (VmHWM), which
// restartResidentPeak() sets back to what is resident now, so that one step of a long run
// can be measured alone. (The mark above keeps the peaks of threads that have ended.)
// Either gives -1 or false where the system does not let it.
inline qint64 residentPeakSinceRestart()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return qint64(std::stoll(line.substr(6))) * 1024;
    }
    return -1;
}

inline bool restartResidentPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return bool(refs);
}
#endif
