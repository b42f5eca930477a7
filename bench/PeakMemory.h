#pragma once

#include <QtGlobal>

#include <sys/resource.h>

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
