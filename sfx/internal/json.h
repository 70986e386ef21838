#pragma once

// RapidJSON for the program's sound-effect files: its own namespace (so that the throwing assertion below
// cannot mix with other libraries' copies of the same inline functions) and assertions that throw
// std::logic_error instead of aborting. Readers still check every value's type before reading it; the
// assertion is the second line. Parse with kParseIterativeFlag: deep nesting must not exhaust the stack.
#include <stdexcept>

#define RAPIDJSON_NAMESPACE ridu_sfx_json
#define RAPIDJSON_NAMESPACE_BEGIN namespace ridu_sfx_json {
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
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace sfx_json = ridu_sfx_json;
