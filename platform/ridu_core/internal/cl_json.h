#pragma once

#include <string>

#include "ridu_core/cl_changelog.h"

namespace CL::internal {

// The JSON body of a changelog file (format 1.0):
//   {"version":{"major":M,"minor":m},"modified":seconds,"nextSfx":N,
//    "songs":[{"number":"12","attacca":0-2 (optional),"events":[event...]}...],
//    "instances":[event...],
//    "networks":[{"id","name","ip","port","transport"}...],
//    "outputPaths":[{"id","name","deviceId","deviceName"}...]}
// event: {"code","id","start"} + "end" for spans + the kind's value: "int", "float", "text",
//   "sfx":{"name","effectId","outputPath","effectIdIndex","repeats","volume","pan","reverb","fadeIn","fadeOut"}
//   or "osc":{"message","networkId"}.
// Written in a fixed order so that equal changelogs give equal bytes. Null instances and song logs without
// events and attacca are left out.
std::string EncodeChangeLogBody(const ChangeLog& changeLog);

// Fills an empty changelog from a body. Members the reader does not know are ignored; with tolerant set
// (a newer format minor) events of unknown codes are skipped too, otherwise they are refused. Empty event
// ids are filled as the editor would without geometry; the sound-effect counter is raised above every
// "sfx.N" in use. Anything malformed throws ChangeLogReadError.
void DecodeChangeLogBody(const std::string& body, bool tolerant, ChangeLog& into);

}  // namespace CL::internal
