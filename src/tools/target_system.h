#pragma once
// The system a command is written for. Windows and Linux commands differ
// only where the system's own names differ: the null output of ffmpeg's
// first pass, and how makemkvcon names an optical drive.

namespace qelvo::tools {

enum class TargetSystem { Windows, Linux };

// The system this program runs on.
constexpr TargetSystem hostSystem() {
#ifdef _WIN32
    return TargetSystem::Windows;
#else
    return TargetSystem::Linux;
#endif
}

}  // namespace qelvo::tools
