#pragma once

namespace velmora::content {

/// The ride offer, completion and fail popups.
void RegisterRidePopups();

}  // namespace velmora::content
