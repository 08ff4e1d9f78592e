#pragma once
// The numbered screenshots of the F1 key: "Screenshots_" + n + ".png" in the data folder. The
// number starts at the first one no file has yet, so a new run never overwrites the pictures
// of an earlier one.
#include <string>

namespace velmora::screenshots {

/// The file for number n in folder.
std::string PathFor(const std::string& folder, int n);
/// The first n >= from whose file does not exist in folder.
int FirstUnused(const std::string& folder, int from);
/// Logs "Screenshot Captured!", captures the screen to the first unused number from counter
/// in the data folder, and moves counter past it. False (logged) when nothing could be captured.
bool CaptureNext(int& counter);

}  // namespace velmora::screenshots
