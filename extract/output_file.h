#pragma once

#include "extract/extraction.h"
#include "extract/write_plan.h"
#include "host/file_system.h"

namespace brackwater {

// Flushes and closes the output stream; bytes that never reached the file
// are a write failure like any other.
bool finishOutput(Extraction& run, const OutputName& outputName);

// Every output is written under a temporary name beside its final one and
// takes the final name only when whole, so a failed write leaves no half
// file and whatever had the name before untouched. `openOutput` gives the
// stream (it sits in the output slot), or nothing after reporting why;
// `closeOutput` finishes it and moves it into place when `whole`, or throws
// it away. False when the file did not arrive whole.
OutputFile* openOutput(Extraction& run, const OutputName& outputName);
bool closeOutput(Extraction& run, const OutputName& outputName, bool whole);
// The output's bytes were not stored: says so, and why when the host said.
void reportWriteFailure(Extraction& run, std::string_view outputName, std::string_view reason);
// The same, for the output in the output slot, which knows why.
void reportWriteFailure(Extraction& run, std::string_view outputName);

}  // namespace brackwater
