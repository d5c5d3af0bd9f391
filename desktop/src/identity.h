#pragma once
// Who the program is: shown by --version, given to the window manager and to
// the automation session, and written into the desktop entry.

namespace qelvo::desktop::identity {

inline constexpr const char* productName = "QELVO Tools";
inline constexpr const char* version = "1.1.0";
inline constexpr int versionMajor = 1, versionMinor = 1, versionMicro = 0;
inline constexpr const char* company = "Tarnel";
inline constexpr const char* fileDescription = "QELVO Tools";
inline constexpr const char* description = "Tarnel·字幕协同工作台 QELVO Tools";
inline constexpr const char* applicationId = "com.tarnel.qelvo";
// The program's file name, its icon name and its window class.
inline constexpr const char* programName = "qelvo";

}  // namespace qelvo::desktop::identity
