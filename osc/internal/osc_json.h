#pragma once

// RapidJSON for ridu_osc: its own namespace (so that the throwing assertion below cannot mix with other
// libraries' copies of the same inline functions) and assertions that throw std::logic_error instead of
// aborting.
#include <stdexcept>

#define RAPIDJSON_NAMESPACE ridu_osc_json
#define RAPIDJSON_NAMESPACE_BEGIN namespace ridu_osc_json {
#define RAPIDJSON_NAMESPACE_END }
#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#define RAPIDJSON_ASSERT(x) \
  do {                      \
    if (!(x)) throw std::logic_error("JSON use error: " #x); \
  } while (false)

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace osc_json = ridu_osc_json;
