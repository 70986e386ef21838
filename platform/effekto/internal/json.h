#pragma once

// RapidJSON for the sound-effects engine: its own namespace (so that the throwing assertion below cannot mix
// with other libraries' copies of the same inline functions) and assertions that throw std::logic_error
// instead of aborting. Readers still check every value's type before reading it; the assertion is the
// second line. Parse with kParseIterativeFlag: deep nesting must not exhaust the stack.
#include <stdexcept>

#define RAPIDJSON_NAMESPACE ridu_effekto_json
#define RAPIDJSON_NAMESPACE_BEGIN namespace ridu_effekto_json {
#define RAPIDJSON_NAMESPACE_END }
#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#define RAPIDJSON_ASSERT(x) \
  do {                      \
    if (!(x)) throw std::logic_error("JSON use error: " #x); \
  } while (false)

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace effekto_json = ridu_effekto_json;
