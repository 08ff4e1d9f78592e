#pragma once
// JSON record mapping for data assets: a record names its fields once; missing keys keep the
// record's defaults. Resources::Load checks a file against the record before converting it:
// unknown keys and values of the wrong type or range are logged as errors, and such fields keep
// the record's defaults.
#include <nlohmann/json.hpp>

/// Maps a record's fields by name, both ways (use inside the record's struct).
#define VELMORA_RECORD(Type, ...) NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)
