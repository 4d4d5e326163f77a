/*
 * Carries each output file from creation to its final name. openOutput creates a temporary beside
 * the final name and parks its stream in the output slot for the caller to write through.
 * closeOutput flushes it, moves it over the final name, records the name and reports its size, or
 * else removes the temporary. Failures go through the run's events, with the host's reason when
 * one is given.
 */
#include "extract/output_file.h"

#include "extract/exporter.h"

namespace brackwater {

void reportWriteFailure(Extraction& run, std::string_view outputName, std::string_view reason) {
  run.events.output(OutputEvent::WriteFailed, outputName);
  if (!reason.empty()) run.events.writeFailureReason(reason);
}

void reportWriteFailure(Extraction& run, std::string_view outputName) {
  std::string_view reason;
  // With the slot empty there is no stream to ask, so the failure is reported without a reason.
  if (run.slots.outputStream) reason = run.slots.outputStream->failureReason();
  reportWriteFailure(run, outputName, reason);
}

bool finishOutput(Extraction& run, const OutputName& outputName) {
  bool stored = run.slots.outputStream->finish();
  if (!stored) reportWriteFailure(run, outputName.view());
  run.slots.outputStream.reset();
  return stored;
}

OutputFile* openOutput(Extraction& run, const OutputName& outputName) {
  run.slots.outputStream = run.files.createBeside(outputName.c_str(), run.output.temporaryPath);
  // The count restarts for each output, so the size closeOutput reports covers this file alone.
  run.output.bytesWritten = 0;
  if (!run.slots.outputStream) reportUnopenedOutput(run, outputName);
  return run.slots.outputStream.get();
}

bool closeOutput(Extraction& run, const OutputName& outputName, bool whole) {
  // A write already known to be broken skips the flush through the short-circuit and is thrown
  // away.
  whole = whole && finishOutput(run, outputName);
  if (whole && !run.files.moveOver(run.output.temporaryPath.c_str(), outputName.c_str())) {
    reportWriteFailure(run, outputName.view(), run.files.lastError());
    whole = false;
  }
  if (!whole) {
    run.slots.outputStream.reset();
    run.files.removeFile(run.output.temporaryPath.c_str());
    return false;
  }
  // Only outputs that reached their final name are recorded in writtenNames and reported as
  // written.
  run.output.writtenNames.emplace(outputName.view());
  run.events.outputWritten(outputName.view(), run.output.bytesWritten);
  return true;
}

}  // namespace brackwater
