#pragma once

namespace velmora::content {

/// The plain ride offer, completion and fail popups.
void RegisterRidePopups();

}  // namespace velmora::content
