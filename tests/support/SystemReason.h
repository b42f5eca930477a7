#pragma once

#include <QString>

#include <cstring>

namespace quillcast_test {

// The system's words for an errno value, as the file writers put them after a path: the
// expected message follows the machine's locale instead of being written out.
inline QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace quillcast_test
